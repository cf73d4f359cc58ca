#!/usr/bin/env bash
# Linker launcher: runs the link command that follows `--` with every shared
# library named before it swapped for its static archive, and the archives
# those need appended at the end.
#   link_static_archives.sh libNAME.so=ARCHIVE... [+ARCHIVE...] -- COMMAND...
# A shared library is matched by its file name (CMake passes full paths).
set -euo pipefail
declare -A swap=()
extra=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    +*) extra+=("${1#+}") ;;
    *=*) swap["${1%%=*}"]="${1#*=}" ;;
    *) echo "link_static_archives.sh: unexpected argument '$1'" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "link_static_archives.sh: no link command after --" >&2; exit 2; }
shift
cmd=()
for a in "$@"; do
  base="${a##*/}"
  if [ -n "${swap[$base]+set}" ]; then cmd+=("${swap[$base]}"); else cmd+=("$a"); fi
done
exec "${cmd[@]}" "${extra[@]}"
