#!/usr/bin/env bash
# Renders the whole show headless with a music file at 10 frames a second and
# prints, per segment, the shares of lit and solid cells, the brightness and
# the range of the beat level (tools/liveliness/main.cpp says how they are
# measured).
#
#   bash tools/liveliness/measure_liveliness.sh [MUSIC.ogg] [--build DIR] [--fps N] [--level N]
#
# Without MUSIC the stand-in soundtrack is measured (composed into the build
# directory first if needed). DIR defaults to build. Exit status: 0 when every
# segment meets the targets, 1 when one misses them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
fps=10
level=()
music=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    --level) level=(--level "$2"); shift 2 ;;
    -*) echo "usage: $0 [MUSIC.ogg] [--build DIR] [--fps N] [--level N]" >&2; exit 2 ;;
    *) music=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift ;;
  esac
done

cmake -S "$root" -B "$build" >/dev/null
targets=(vexmorine vexmorine_liveliness)
if [ -z "$music" ]; then
  targets+=(vexmorine_standin)
  music="$build/standin.ogg"
fi
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

cells=$(mktemp --suffix=.cells)
trap 'rm -f "$cells"' EXIT
echo "Rendering the show with $music at $fps frames a second..." >&2
"$build/src/app/vexmorine" render --music "$music" --fps "$fps" "${level[@]}" --cells "$cells"
"$build/tools/liveliness/vexmorine_liveliness" --music "$music" --cells "$cells" --fps "$fps" "${level[@]}"
