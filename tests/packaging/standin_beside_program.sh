#!/usr/bin/env bash
# A plain build, with no target named, puts the stand-in beside the program:
# the composed file is made newer than its copy, the default target is
# built, and the copy beside the program must then be the composed file
# again, and as new. (The build tree is up to date when the tests run, so the
# default target only copies.)
#
#   standin_beside_program.sh BUILD_DIR PROGRAM_DIR     (CMAKE: the cmake to build with)
set -euo pipefail
build=$1
program_directory=$2
composed="$build/standin.ogg"
beside="$program_directory/standin.ogg"

fail() {
  echo "FAILED: $*"
  exit 1
}

[ -f "$composed" ] || fail "$composed is not composed"
touch "$composed"
log=$(mktemp /tmp/vexmorine-plain-build-XXXXXX)
trap 'rm -f "$log"' EXIT
"${CMAKE:-cmake}" --build "$build" >"$log" 2>&1 || { tail -n 40 "$log"; fail "cmake --build $build"; }
[ -f "$beside" ] || fail "no stand-in beside the program after a plain build: $beside"
cmp -s "$composed" "$beside" || fail "$beside is not the composed stand-in"
[ ! "$beside" -ot "$composed" ] || fail "$beside was not copied again by the default target"
echo "the default target put $beside beside the program"
