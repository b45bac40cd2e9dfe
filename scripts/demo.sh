#!/usr/bin/env bash
# Builds the tree and runs the driver on examples/demo.vq with the open
# toolchain (build/lib/vexac, build/lib/vexamf, and the front ends in
# build/libexec/vexa, which drive the system's C compiler), then runs the
# program it produced.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/deps.sh
cmake -S . -B build -G Ninja -DVEXA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/demo.vq "$work/"
cd "$work"
# An empty settings store: without ORVANTDIR the driver takes the directory
# above its own, build/, where the toolchain and message files are.
mkdir -p config
XDG_CONFIG_HOME="$work/config" PATH="$top/build/libexec/vexa:$PATH" "$top/build/bin/vexa" -dcmdl demo.vq
./demo.exe
