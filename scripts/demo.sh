#!/usr/bin/env bash
# Builds what the demo needs (the driver, its message files and the open
# toolchain: target vexa_demo), then builds examples/demo.vq with the driver
# in a scratch directory, with no settings and the toolchain's front ends
# (build/libexec/vexa) on PATH, and runs the program it produced.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/deps.sh
cmake -S . -B build -G Ninja -DVEXA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target vexa_demo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/demo.vq "$work/"
cd "$work"
# An empty settings store: without ORVANTDIR the driver takes the directory
# above its own, build/, where the toolchain and message files are.
mkdir -p config
XDG_CONFIG_HOME="$work/config" PATH="$top/build/libexec/vexa:$PATH" "$top/build/bin/vexa" -dcmdl demo.vq
./demo.exe
