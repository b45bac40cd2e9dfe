#!/usr/bin/env bash
# Cross-builds both deliverables for 32-bit Windows (mingw-w64, i686) and runs
# the unit and end-to-end tests under Wine; checks that the installed programs
# need no DLLs but the system's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --windows
dir=build-win
export WINEDEBUG=-all
export WINEPREFIX="$PWD/$dir/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DVEXA_WERROR=ON -DVEXA_REQUIRE_TEST_LIBS=ON -DVEXA_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake"
cmake --build "$dir"

# The installed programs must run when copied alone onto a Windows machine.
rm -rf "$dir/stage"
cmake --install "$dir" --prefix "$dir/stage" >/dev/null
scripts/check-windows-imports.sh "$dir/stage"

# Set the prefix up completely before the tests start: the first programs
# run in a prefix still being set up can stall. Then keep one Wine server
# for the whole run, since starting it per test is slow.
wineboot -i >/dev/null 2>&1 || true
wineserver -w
wineserver -p
trap 'wineserver -k || true' EXIT
wine cmd /c exit >/dev/null 2>&1 || true
# Wine now and then faults a test process as it exits under load, after
# the test itself has passed; a failed test is run once more before it
# counts. The native and sanitizer stages run every test exactly once.
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --repeat until-pass:2
