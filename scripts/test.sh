#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test. Usage: bash scripts/test.sh   (from anywhere)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVEXMORINE_WERROR=ON -DBUILD_TESTING=ON -DVEXMORINE_BENCHMARKS=ON \
  >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j2 --timeout 300
