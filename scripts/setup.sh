#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Runs apt-get as root directly, otherwise through sudo.
#
#   bash scripts/setup.sh            to build and play the show
#   bash scripts/setup.sh --tests    to run every test too (GoogleTest, Google
#                                    Benchmark, ccache for the build trees,
#                                    tmux, clang for the fuzzers,
#                                    clang-format, the man page and Debian
#                                    package checks, the web page in Chromium
#                                    and its node packages)
#   bash scripts/setup.sh --web      to build the web page (scripts/web.sh)
set -euo pipefail

# Building and playing the show.
packages=(
  build-essential cmake pkg-config dpkg-dev
  libvorbis-dev libsdl2-dev libpulse-dev libfftw3-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libpng-dev zlib1g-dev
  libsystemd-dev
  console-setup-linux
)
# Running every test (a private PulseAudio server among them), the
# benchmarks, the format check and the fuzzers; ccache, which the build uses
# when it is there, for the several build trees the tests and CI make.
# The web page: Debian's emscripten and kissfft (which the native FFT test
# reads too), Debian's npm only where the machine has no npm of its own.
web_packages=(emscripten libkissfft-dev)
if ! command -v npm >/dev/null 2>&1; then
  web_packages+=(npm)
fi
case "${1:-}" in
  --tests)
    packages+=(
      libgtest-dev libgmock-dev libbenchmark-dev
      ccache tmux clang-format clang libclang-rt-14-dev
      pulseaudio pulseaudio-utils dbus-daemon dbus-bin
      lintian man-db
      chromium "${web_packages[@]}"
    )
    ;;
  --web) packages+=("${web_packages[@]}") ;;
esac

# The browser tests' node packages, exactly as package-lock.json records them.
# A node_modules that is a link (to another checkout's packages) is left as
# it is: installing would rewrite what the link points to.
install_node_packages() {
  if [ "${1:-}" = --tests ]; then
    local web_tests
    web_tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/frontends/web"
    if [ -L "$web_tests/node_modules" ]; then return; fi
    if [ ! -d "$web_tests/node_modules" ] || [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules" ]; then
      (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  install_node_packages "${1:-}"
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: packages missing (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
install_node_packages "${1:-}"
