#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder and checks it:
# its name, the files it installs under /usr, dependencies computed from the
# program's libraries, and lintian without errors (when lintian is there).
#
#   debian_package.sh BUILD_DIR VERSION      (CPACK: the cpack to use)
set -euo pipefail
build=$1
version=$2

work=$(mktemp -d /tmp/vexmorine-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

(cd "$build" && "${CPACK:-cpack}" -G DEB -B "$work") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
package="$work/vexmorine_${version}_amd64.deb"
[ -f "$package" ] || fail "no $(basename "$package"); cpack made: $(ls "$work")"

contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/bin/vexmorine ./usr/share/vexmorine/standin.ogg ./usr/share/man/man1/vexmorine.1.gz \
  ./usr/share/doc/vexmorine/copyright ./usr/share/doc/vexmorine/changelog.gz ./usr/share/doc/vexmorine/README.md; do
  grep -qxF "$file" <<<"$contents" || fail "$file is not in the package"
done
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

# dpkg-shlibdeps found the libraries the program links to.
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libsdl2-2.0-0 libavformat59 libavcodec59 libswresample4 libfftw3-single3 console-setup-linux; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "Depends: $depends"

if command -v lintian >/dev/null; then
  lintian "$package" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi
else
  echo "lintian not installed: not run"
fi
