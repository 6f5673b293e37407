#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Runs apt-get as root directly, otherwise through sudo.
#
#   bash scripts/setup.sh            to build and run
#   bash scripts/setup.sh --tests    to run every test too (checks of the man
#                                    page and of the Debian package)
set -euo pipefail

packages=(
  build-essential cmake pkg-config dpkg-dev
  libvorbis-dev libsdl2-dev libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux clang-format
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libpng-dev zlib1g-dev
  console-setup-linux
  clang libclang-rt-14-dev
)
if [ "${1:-}" = --tests ]; then
  packages+=(lintian man-db)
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
