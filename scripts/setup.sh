#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Runs apt-get as root directly, otherwise through sudo.
#
#   bash scripts/setup.sh            to build and play the show
#   bash scripts/setup.sh --tests    to run every test too (GoogleTest, Google
#                                    Benchmark, tmux, clang for the fuzzers,
#                                    clang-format, the man page and Debian
#                                    package checks)
set -euo pipefail

# Building and playing the show.
packages=(
  build-essential cmake pkg-config dpkg-dev
  libvorbis-dev libsdl2-dev libfftw3-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libpng-dev zlib1g-dev
  console-setup-linux
)
# Running every test (a private PulseAudio server among them), the
# benchmarks, the format check and the fuzzers.
if [ "${1:-}" = --tests ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    tmux clang-format clang libclang-rt-14-dev
    pulseaudio pulseaudio-utils
    lintian man-db
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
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
