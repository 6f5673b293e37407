#!/usr/bin/env bash
# Renders the whole show with each music file in turn, headless, at 2
# frames a second, keeps the liveliness report of each (tools/liveliness/
# main.cpp) in OUT, then prints per segment the stand-in's lit and solid
# shares beside those of the median and the darkest track, and per track
# its black frames (under 2 % lit) outside the music's own silences
# (summarise_corpus.py). With --band-change, each track's report of
# vexmorine_band_change (how long a change in one band shows) is kept too.
#
#   bash tools/liveliness/measure_corpus.sh --out DIR [--build DIR] [--vexmorine PROGRAM]
#                                          [--balance designed|music] [--band-change] MUSIC...
#
# Each render takes about 7 s of one core, each band-change report about
# 20 s; they run one at a time.
#
# The stand-in soundtrack is measured as well (composed into the build
# directory first if needed). A report already in OUT is kept, so a second
# run renders only what is missing: remove OUT to measure again. Renders
# run one at a time. PROGRAM (default: the build's vexmorine) renders the
# frames; --balance is given to it only when set, and to the measure always
# (default designed), so that a program from before the option can be
# measured with --balance music.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
out=""
program=""
balance=""
band_change=false
tracks=()
usage() {
  echo "usage: $0 --out DIR [--build DIR] [--vexmorine PROGRAM] [--balance designed|music] [--band-change] MUSIC..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --vexmorine) program="$2"; shift 2 ;;
    --balance) balance="$2"; shift 2 ;;
    --band-change) band_change=true; shift ;;
    -*) usage ;;
    *) tracks+=("$1"); shift ;;
  esac
done
[ -n "$out" ] || usage

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target vexmorine vexmorine_liveliness vexmorine_band_change vexmorine_standin >/dev/null
program=${program:-$build/src/app/vexmorine}
render_balance=()
[ -z "$balance" ] || render_balance=(--balance "$balance")
mkdir -p "$out"

cells=$(mktemp --suffix=.cells)
trap 'rm -f "$cells"' EXIT
for track in "$build/standin.ogg" "${tracks[@]}"; do
  name=$(basename "$track")
  report="$out/${name%.*}.txt"
  [ -s "$report" ] && continue
  echo "Rendering the show with $name..." >&2
  "$program" render --music "$track" --fps 2 "${render_balance[@]}" --cells "$cells" 2>/dev/null
  "$build/tools/liveliness/vexmorine_liveliness" --music "$track" --cells "$cells" --fps 2 \
    --balance "${balance:-designed}" >"$report.part" || true
  mv "$report.part" "$report"
done
if $band_change; then
  for track in "${tracks[@]}"; do
    name=$(basename "$track")
    report="$out/${name%.*}.band"
    [ -s "$report" ] && continue
    echo "Changing one band at a time in $name..." >&2
    "$build/tools/liveliness/vexmorine_band_change" --balance "${balance:-designed}" "$track" >"$report.part"
    mv "$report.part" "$report"
  done
fi
python3 "$root/tools/liveliness/summarise_corpus.py" "$out"
