#!/usr/bin/env bash
# How soon the desktop's play/pause key acts: on a private session bus
# started here, the show plays MUSIC in a tmux pane of 80 x 52 (the dummy
# audio driver), and mpris_calls (mpris_calls.cpp) calls PlayPause COUNT
# times (default 40) and prints how soon each was answered and seen.
#
#   cmake --build build --target mpris_calls
#   bash bench/platform/mpris_playpause.sh [--build DIR] MUSIC [COUNT [OPTION...]]
#
# OPTIONs go to the show, e.g. --max-fps 30.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
if [ "${1:-}" = --build ]; then
  build=$2
  shift 2
fi
usage="usage: $0 [--build DIR] MUSIC [COUNT [OPTION...]]"
music=${1:?$usage}
count=${2:-40}
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d /tmp/vexmorine-mpris-XXXXXX)
bus_pid=""
cleanup() {
  tmux -S "$work/tmux" kill-server 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

{ read -r address; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$address
on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.vexmorine 2>/dev/null | grep -q true
}

printf 'export SDL_AUDIODRIVER=dummy LANG=C.UTF-8\nexec %q --music %q --colors 16 %s 2>%q\n' \
  "$build/src/app/vexmorine" "$music" "$*" "$work/err" >"$work/show.sh"
tmux -S "$work/tmux" -f /dev/null new-session -d -s show -x 80 -y 52 "sh $work/show.sh"
for _ in $(seq 200); do on_bus && break; sleep 0.05; done
on_bus || { echo "the show did not appear on the bus" >&2; cat "$work/err" >&2; exit 1; }

echo "load average $(cut -d' ' -f1 /proc/loadavg), show options: ${*:-none}"
"$build/bench/platform/mpris_calls" "$count"
