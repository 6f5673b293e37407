#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test. Usage: bash scripts/test.sh   (from anywhere)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh --tests
# Under CI (CI set) each test program runs its cases in one process; a local
# run keeps one CTest entry per case (tests/CMakeLists.txt).
per_program=OFF
if [ -n "${CI:-}" ]; then per_program=ON; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVEXMORINE_WERROR=ON -DBUILD_TESTING=ON -DVEXMORINE_BENCHMARKS=ON \
  -DVEXMORINE_TESTS_PER_PROGRAM=$per_program >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j2 --timeout 300
