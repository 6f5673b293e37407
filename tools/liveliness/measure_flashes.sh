#!/usr/bin/env bash
# Renders the whole show's cells with each music file, as designed and with
# --calm, at FPS frames a second, and keeps per track and mode the flash
# verdict per segment (vexmorine_flash_check) and, with --liveliness, the
# liveliness report (vexmorine_liveliness: lit and solid per segment, dark
# frames while the music plays, strobe runs) in OUT. The cells files live
# in a temporary folder and are deleted as soon as they are measured.
#
#   bash tools/liveliness/measure_flashes.sh --out DIR [--build DIR] [--fps N] [--modes "designed calm"]
#                                            [--vexmorine PROGRAM] [--liveliness] MUSIC...
#
# Reports are OUT/NAME.MODE.FPS.flash and OUT/NAME.MODE.FPS.txt; one already
# there is kept, so a second run measures only what is missing. A render
# at 30 fps takes about 12 s of one core; run two of these at once on two
# cores at most. PROGRAM (default: the build's vexmorine) renders the frames,
# so a program from an earlier commit can be measured ("designed" only).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build"
out=""
fps=30
modes="designed calm"
program=""
liveliness=false
tracks=()
usage() {
  echo "usage: $0 --out DIR [--build DIR] [--fps N] [--modes \"designed calm\"] [--vexmorine PROGRAM] [--liveliness] MUSIC..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --fps) fps="$2"; shift 2 ;;
    --modes) modes="$2"; shift 2 ;;
    --vexmorine) program="$2"; shift 2 ;;
    --liveliness) liveliness=true; shift ;;
    -*) usage ;;
    *) tracks+=("$1"); shift ;;
  esac
done
[ -n "$out" ] && [ ${#tracks[@]} -gt 0 ] || usage
program=${program:-$build/src/app/vexmorine}
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for track in "${tracks[@]}"; do
  name=$(basename "$track")
  name=${name%.*}
  for mode in $modes; do
    stem="$out/$name.$mode.$fps"
    [ -s "$stem.flash" ] && { ! $liveliness || [ -s "$stem.txt" ]; } && continue
    calm=()
    [ "$mode" = calm ] && calm=(--calm)
    echo "Rendering $name, $mode, at $fps fps..." >&2
    "$program" render --music "$track" --fps "$fps" "${calm[@]}" --cells "$scratch/cells" >/dev/null 2>&1
    "$build/tools/flash/vexmorine_flash_check" --cells "$scratch/cells" --fps "$fps" >"$stem.flash.part" || true
    mv "$stem.flash.part" "$stem.flash"
    if $liveliness; then
      "$build/tools/liveliness/vexmorine_liveliness" --music "$track" --cells "$scratch/cells" --fps "$fps" \
        >"$stem.txt.part" || true
      mv "$stem.txt.part" "$stem.txt"
    fi
    rm -f "$scratch/cells"
  done
done
