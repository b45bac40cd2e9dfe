#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
#   scripts/test.sh              native build in build/
#   scripts/test.sh --sanitize   the same with ASan+UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=(-DVEXA_WERROR=ON -DVEXA_REQUIRE_TEST_LIBS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DVEXA_WERROR=ON -DVEXA_REQUIRE_TEST_LIBS=ON -DVEXA_SANITIZE=ON -DVEXA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  scripts/deps.sh --fuzz
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  scripts/deps.sh
fi

cmake -S . -B "$dir" -G Ninja "${flags[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
