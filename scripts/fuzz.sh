#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan+UBSan) and runs each for a short,
# bounded time from its seed corpus.   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}

scripts/deps.sh --fuzz
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DVEXA_WERROR=ON -DVEXA_FUZZ=ON -DVEXA_TESTS=OFF -DVEXA_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$dir"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
count=0
while read -r name seeds; do
  [ -n "$name" ] || continue
  count=$((count + 1))
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then
    find "$seeds" -maxdepth 1 -type f -exec cp {} "$corpus/" \;
  fi
  echo "== fuzz $name for ${secs}s"
  if ! "$dir/bin/$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" > "$work/$name.log" 2>&1; then
    echo "fuzz target $name failed:"; tail -60 "$work/$name.log"
    failed=1
  else
    grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
  fi
done < "$dir/fuzz-targets.txt"
echo "fuzz: $count targets run"
exit $failed
