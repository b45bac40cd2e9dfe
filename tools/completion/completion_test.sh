#!/usr/bin/env bash
# Loads the generated completion scripts and checks what they offer.
set -u
dir=$1
for f in vexa vexa-settings vexamsg; do
  bash -n "$dir/$f" || { echo "syntax error in $f"; exit 1; }
  # shellcheck disable=SC1090
  source "$dir/$f"
done

failures=0
# complete FUNCTION WORD... : the completions offered for the last word.
offered() {
  local fn=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$fn"
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # expect yes|no WORD FUNCTION WORDS...
  local want=$1 word=$2
  shift 2
  if offered "$@" | grep -qxF -- "$word"; then got=yes; else got=no; fi
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$word' offered=$got for: $*"
    failures=$((failures + 1))
  fi
}

expect yes -dcmdl _vexa vexa -d
expect yes -cpu:alpha _vexa vexa -cpu
expect no -cpu:A _vexa vexa -cpu          # abbreviations are not offered
expect yes -runtime:msvcrt _vexa vexa -run
expect yes -Sc _vexa vexa -S
expect yes -I _vexa vexa -I
expect yes -libs _vexa vexa -li
expect no -bc _vexa vexa /b                # a POSIX path, not an option
expect yes list _vexa_settings vexa-settings l
expect yes --version _vexa_settings vexa-settings --v
expect yes DBDATE _vexa_settings vexa-settings set DBD
expect yes DBDATE _vexa_settings vexa-settings get dbd
expect yes CLIENT_LOCALE _vexa_settings vexa-settings unset CL
expect no WIN32USER _vexa_settings vexa-settings set WIN32U   # process-only
expect no DBDATE _vexa_settings vexa-settings list DBD
expect yes --check _vexamsg vexamsg --ch
expect yes --version _vexamsg vexamsg --v

[ "$failures" -eq 0 ] && echo "all completion checks passed"
exit "$failures"
