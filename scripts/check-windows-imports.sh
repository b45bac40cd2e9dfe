#!/usr/bin/env bash
# Checks an installed Windows tree: every installed program imports only
# system DLLs, so it runs when copied alone; every installed DLL imports only
# system DLLs and DLLs installed beside it.
#   scripts/check-windows-imports.sh PREFIX
set -euo pipefail
prefix=${1:?usage: $0 PREFIX}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

system_dll() {
  case "${1,,}" in
    kernel32.dll | ntdll.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | user32.dll | \
      gdi32.dll | shell32.dll | ole32.dll | oleaut32.dll | shlwapi.dll | version.dll | ws2_32.dll | \
      wsock32.dll | netapi32.dll | winmm.dll | comdlg32.dll | winspool.drv) return 0 ;;
    *) return 1 ;;
  esac
}

imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

bad=0
checked=0
shopt -s nullglob nocaseglob
for file in "$prefix"/bin/*.exe "$prefix"/bin/*.dll; do
  checked=$((checked + 1))
  while read -r dll; do
    [ -n "$dll" ] || continue
    system_dll "$dll" && continue
    if [[ "${file,,}" == *.dll && -e "$prefix/bin/$dll" ]]; then continue; fi
    echo "check-windows-imports: $(basename "$file") imports $dll" >&2
    bad=1
  done < <(imports "$file")
done
if [ "$checked" -eq 0 ]; then
  echo "check-windows-imports: nothing installed under $prefix/bin" >&2
  exit 1
fi
[ "$bad" -eq 0 ] && echo "check-windows-imports: $checked installed files import only system DLLs or DLLs installed with them"
exit "$bad"
