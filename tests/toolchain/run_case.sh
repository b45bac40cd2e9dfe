#!/usr/bin/env bash
# Builds one example program with an installed vexa and checks the result.
#   run_case.sh <prefix> <program.vq> <expectations dir>
# The program is copied into a fresh scratch directory (with the files of
# <name>.files/ beside it, when there are any) and built there by
# <prefix>/bin/vexa with <prefix>/libexec/vexa on PATH and an empty settings
# store. The files named after the program in the expectations dir say what
# must happen:
#   <name>.args    the driver's words (default: the program's file name); in
#                  them and in the name files (*.names) of <name>.files/,
#                  {dir} stands for the scratch directory's absolute path
#   <name>.out     the build succeeds; <name>.exe then runs and prints this
#   <name>.err     what the program prints on standard error (default: nothing)
#   <name>.build   the build fails and the driver's output (standard output
#                  and error) is exactly this; no generated C file is left
#   <name>.grep    the build fails and its output holds each of these lines
#   <name>.status  the exit status of the program, or of the failing build
#                  (default: 0 for a program, 1 for a build)
set -uo pipefail

prefix=$1
source=$2
expect=$3
name=$(basename "$source" .vq)
want() { [ -f "$expect/$name.$1" ]; }

scratch=$(mktemp -d)
keep=0
cleanup() { [ "$keep" = 1 ] && echo "scratch directory kept: $scratch" || rm -rf "$scratch"; }
trap cleanup EXIT
fail() {
  echo "FAIL $name: $*"
  keep=1
  exit 1
}

cp "$source" "$scratch/"
[ -d "$expect/$name.files" ] && cp -R "$expect/$name.files/." "$scratch/"
mkdir "$scratch/.config"
args=("$name.vq")
want args && read -r -a args <"$expect/$name.args"
args=("${args[@]//\{dir\}/$scratch}")
for names in "$scratch"/*.names; do
  [ -f "$names" ] && sed -i "s|{dir}|$scratch|g" "$names"
done

cd "$scratch" || exit 1
build=$(env -u CPU XDG_CONFIG_HOME="$scratch/.config" PATH="$prefix/libexec/vexa:$PATH" \
  "$prefix/bin/vexa" "${args[@]}" 2>&1)
build_status=$?

if want out; then
  [ "$build_status" = 0 ] || fail "vexa ${args[*]} ended with $build_status:"$'\n'"$build"
  ./"$name.exe" >stdout.txt 2>stderr.txt
  status=$?
  diff -u "$expect/$name.out" stdout.txt || fail "standard output differs"
  if want err; then
    diff -u "$expect/$name.err" stderr.txt || fail "standard error differs"
  else
    [ -s stderr.txt ] && fail "unexpected standard error:"$'\n'"$(cat stderr.txt)"
  fi
  expected_status=0
  want status && expected_status=$(cat "$expect/$name.status")
  [ "$status" = "$expected_status" ] || fail "exit status $status, expected $expected_status"
else
  expected_status=1
  want status && expected_status=$(cat "$expect/$name.status")
  [ "$build_status" = "$expected_status" ] ||
    fail "vexa ended with $build_status, expected $expected_status:"$'\n'"$build"
  if want build; then
    diff -u "$expect/$name.build" <(printf '%s\n' "$build") || fail "driver output differs"
    [ -e "$name.c" ] && fail "$name.c left behind"
  fi
  if want grep; then
    while IFS= read -r line; do
      grep -qF -- "$line" <<<"$build" || fail "no '$line' in the build output:"$'\n'"$build"
    done <"$expect/$name.grep"
  fi
fi
echo "ok $name"
