#!/usr/bin/env bash
# Builds the libFuzzer targets (frame script, key reader, music file opener)
# with clang and runs each for SECONDS (default 60), starting from the seed
# corpus in fuzz/corpus. New inputs go to a scratch corpus, never into the
# repository; an input that fails is saved in
# build-fuzz/. Prints each run's final statistics; exits 1 on a finding.
# Usage: bash scripts/fuzz.sh [SECONDS] [extra libFuzzer flags...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true

CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in frame_script key_reader music_stream; do
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  echo "== ${target}_fuzzer, ${seconds} s"
  # Inputs up to twice the 4096-byte line limit, so that the limit is crossed;
  # music files up to 64 KB, enough for the headers and a few packets.
  max_len=9000
  [ "$target" = music_stream ] && max_len=65536
  if ! "$root/build-fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/${target}-" "$@" "$scratch/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|peak_rss_mb)' "$log"
done
