#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
#   scripts/deps.sh            native build, tests, benchmarks
#   scripts/deps.sh --fuzz     plus clang's libFuzzer and sanitizer runtimes
#   scripts/deps.sh --windows  plus the mingw-w64 i686 cross compiler and Wine
set -euo pipefail

want=(cmake ninja-build g++ pkg-config dpkg-dev libsqlite3-dev libgtest-dev googletest libbenchmark-dev libboost-dev)
for arg in "$@"; do
  case "$arg" in
    --fuzz) want+=(clang libclang-rt-14-dev) ;;
    --windows) want+=(g++-mingw-w64-i686 wine wine32:i386) ;;
    *) echo "deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
fi
echo "deps.sh: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
