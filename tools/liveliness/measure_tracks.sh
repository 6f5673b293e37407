#!/usr/bin/env bash
# Renders each music file over its own length, headless, at 2 frames a
# second, and prints one Markdown row per track: its length, the mean shares
# of lit and solid cells, the brightness (tools/liveliness/liveliness.h says
# how they are measured) and the whole 10-second windows under 15 % lit.
#
#   bash tools/liveliness/measure_tracks.sh [--build DIR] [--fps N] [--level N] MUSIC.ogg...
#
# The length is read from the last Ogg page of each file, so the files must be
# Ogg Vorbis. DIR defaults to build.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
fps=2
level=()
tracks=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    --level) level=(--level "$2"); shift 2 ;;
    -*) echo "usage: $0 [--build DIR] [--fps N] [--level N] MUSIC.ogg..." >&2; exit 2 ;;
    *) tracks+=("$1"); shift ;;
  esac
done
[ ${#tracks[@]} -gt 0 ] || { echo "usage: $0 [--build DIR] [--fps N] [--level N] MUSIC.ogg..." >&2; exit 2; }

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target vexmorine vexmorine_liveliness >/dev/null

# Seconds of an Ogg Vorbis file: the granule position of its last page over
# the rate in its identification header.
ogg_seconds() {
  python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], 'rb').read()
header = data.find(b'\x01vorbis')
last_page = data.rfind(b'OggS')
if header < 0 or last_page < 0:
    sys.exit('not Ogg Vorbis: ' + sys.argv[1])
rate = struct.unpack('<I', data[header + 12:header + 16])[0]
granule = struct.unpack('<q', data[last_page + 6:last_page + 14])[0]
print('%.3f' % (granule / rate))
PYTHON
}

cells=$(mktemp --suffix=.cells)
trap 'rm -f "$cells"' EXIT
echo "| track | seconds | lit | solid | lum | 10-s windows under 15 % lit |"
echo "|---|---|---|---|---|---|"
for track in "${tracks[@]}"; do
  seconds=$(ogg_seconds "$track")
  "$build/src/app/vexmorine" render --music "$track" --fps "$fps" --to "$seconds" "${level[@]}" --cells "$cells"
  report=$("$build/tools/liveliness/vexmorine_liveliness" --music "$track" --cells "$cells" --fps "$fps" \
    "${level[@]}" || true)
  whole=$(grep '^All ' <<<"$report" | sed -E 's/.*lit ([0-9]+) %, solid ([0-9]+) %, lum ([0-9.]+)\./\1 % | \2 % | \3/')
  dark=$(grep '^Whole ' <<<"$report" | sed -E 's/.*lit: ([0-9]+ of [0-9]+ \([0-9.]+ %\)).*/\1/')
  echo "| $(basename "$track") | $seconds | $whole | $dark |"
done
