#!/usr/bin/env bash
# Installs into a temporary prefix, moves the prefix elsewhere, and runs the
# installed program from an empty working directory:
#   - render --music with the installed stand-in writes its frames;
#   - the man page is found under the prefix;
#   - the live show (in a detached tmux pane, when tmux is there) finds the
#     stand-in by itself, with no path given, names it in its first line and
#     starts without the can't-open message.
#
#   installed_program.sh BUILD_DIR [TMUX]      (CMAKE: the cmake to install with)
set -euo pipefail
build=$1
tmux_program=${2:-}

work=$(mktemp -d /tmp/vexmorine-install-XXXXXX)
socket="$work/tmux.socket"
cleanup() {
  if [ -n "$tmux_program" ] && [ -S "$socket" ]; then "$tmux_program" -S "$socket" kill-server 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

"${CMAKE:-cmake}" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
for file in bin/vexmorine share/vexmorine/standin.ogg share/man/man1/vexmorine.1.gz \
  share/doc/vexmorine/README.md share/doc/vexmorine/copyright; do
  [ -f "$work/prefix/$file" ] || fail "$file is not installed"
done
[ -x "$work/prefix/bin/vexmorine" ] || fail "bin/vexmorine is not executable"

# A prefix works wherever it ends up (and with a space in its path).
prefix="$work/moved prefix"
mv "$work/prefix" "$prefix"
program="$prefix/bin/vexmorine"
standin="$prefix/share/vexmorine/standin.ogg"
mkdir "$work/empty"
cd "$work/empty"

"$program" --version | grep -q '^vexmorine ' || fail "--version"
"$program" render --music "$standin" --fps 2 --to 3 --cells frames.cells || fail "render --music with the installed stand-in"
# Frames at 0, 0.5, ..., 3 s: 7 frames of 12000 bytes.
[ "$(stat -c %s frames.cells)" = 84000 ] || fail "frames.cells has $(stat -c %s frames.cells) bytes, not 84000"
rm frames.cells

if command -v man >/dev/null; then
  MANWIDTH=80 man -M "$prefix/share/man" vexmorine 2>/dev/null | grep -q 'render' || fail "man -M PREFIX/share/man vexmorine"
fi

if [ -z "$tmux_program" ]; then
  echo "tmux not given: the live show's own choice of the stand-in is not tried"
  exit 0
fi
# The live show, no music given: its first line names the installed
# stand-in. The title shows the frame rate only once the show runs, which a
# can't-open message box would hold back until a key.
cat >"$work/show.sh" <<SCRIPT
export LANG=C.UTF-8
export ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}detect_leaks=0"
cd '$work/empty'
'$program' --colors 16
echo \$? > '$work/status'
exec sleep 600
SCRIPT
"$tmux_program" -S "$socket" -f /dev/null new-session -d -s show -x 80 -y 50 "sh '$work/show.sh'"
title() { "$tmux_program" -S "$socket" display-message -p -t show '#{pane_title}'; }
for _ in $(seq 1200); do
  case "$(title)" in *FPS=*) break ;; esac
  sleep 0.05
done
case "$(title)" in *FPS=*) ;; *) fail "the show did not start (title: $(title))" ;; esac
"$tmux_program" -S "$socket" send-keys -t show Escape
for _ in $(seq 1200); do
  [ -f "$work/status" ] && break
  sleep 0.05
done
[ -f "$work/status" ] || fail "the show did not end on Esc"
[ "$(cat "$work/status")" = 0 ] || fail "the show's exit status is $(cat "$work/status")"
screen=$("$tmux_program" -S "$socket" capture-pane -p -J -t show)
expected="Music: the stand-in soundtrack, $standin "
case "$screen" in
  *"$expected"*) ;;
  *) fail "the show's first line does not name $standin:
$screen" ;;
esac
echo "installed, moved, and found its stand-in: $standin"
