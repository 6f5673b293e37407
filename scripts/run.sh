#!/usr/bin/env bash
# Installs what is missing, builds the show and plays it in this terminal.
#
#   bash scripts/run.sh [vexmorine options]     (from any directory)
#
# The show runs in the directory you run this from, and chooses its music
# itself: --music PATH, else Vertige_des_pixels.ogg in that directory, else
# the stand-in soundtrack composed by tools/composer (built once, beside the
# program in build/). See build/src/app/vexmorine --help or build/docs/vexmorine.1.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/setup.sh"
# A first build here needs neither the tests nor the benchmarks (and not
# their packages); a build tree that scripts/test.sh made keeps them.
configure=()
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  configure=(-DBUILD_TESTING=OFF -DVEXMORINE_BENCHMARKS=OFF)
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release "${configure[@]}" >/dev/null
cmake --build "$root/build" -j2 --target vexmorine vexmorine_standin_beside_program
exec "$root/build/src/app/vexmorine" "$@"
