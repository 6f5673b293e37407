#!/usr/bin/env bash
# Installs what is missing, builds the show and plays it in this terminal.
#
#   bash scripts/run.sh [vexmorine options]     (from any directory)
#
# Music: the show is made for Vertige_des_pixels.ogg, looked for in the
# directory you run this command from (the show runs there, so it finds the
# file by itself, as it always does). When the file is not there, the
# original stand-in soundtrack plays instead: composed by tools/composer,
# cached as build/standin.ogg and composed again only when the composer has
# changed. A --music PATH option plays that file and skips both. Every option
# is passed on to vexmorine (see build/src/app/vexmorine --help).
set -euo pipefail

caller_dir=$(pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
show="$root/build/src/app/vexmorine"
standin="$root/build/standin.ogg"
real_music="Vertige_des_pixels.ogg"

cd "$root"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target vexmorine vexmorine_composer

# Commands and informational options go straight to the program.
case "${1:-}" in
  render | --help | -h | --version)
    cd "$caller_dir"
    exec "$show" "$@"
    ;;
esac

music_given=false
for argument in "$@"; do
  if [ "$argument" = "--music" ]; then
    music_given=true
  fi
done

if [ "$music_given" = true ]; then
  note="Music: the file given with --music."
elif [ -f "$caller_dir/$real_music" ]; then
  note="Music: $real_music from $caller_dir."
else
  composer="$root/build/tools/composer/vexmorine_composer"
  if [ ! -f "$standin" ] || [ "$composer" -nt "$standin" ]; then
    echo "Composing the stand-in soundtrack (about half a minute; kept in build/)..."
  fi
  # Up to date when neither the composer nor its sources have changed.
  cmake --build build -j2 --target vexmorine_standin >/dev/null
  note="Music: the stand-in soundtrack (build/standin.ogg, composed by tools/composer). For the real music, put $real_music in $caller_dir and run this again."
  set -- --music "$standin" "$@"
fi

echo "$note"
# A moment to read the note before the picture takes the terminal.
if [ -t 1 ]; then
  sleep 1
fi
cd "$caller_dir"
exec "$show" "$@"
