#!/bin/sh
# Every program and library the build makes: no run path entry that is empty
# or relative, since the loader would look for libraries in whatever folder
# the program is started from.
set -eu
bin=$1
found=0
for f in "$bin"/bin/* "$bin"/lib/*.so; do
  [ -f "$f" ] || continue
  head -c 4 "$f" | grep -q 'ELF' || continue
  found=$((found + 1))
  paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  [ -n "$paths" ] || continue
  case ":$paths:" in
    *::*) echo "$f: empty run path entry in [$paths]"; exit 1 ;;
  esac
  old_ifs=$IFS; IFS=:
  for p in $paths; do
    case "$p" in
      /*|'$ORIGIN'*) ;;
      *) echo "$f: relative run path entry $p"; exit 1 ;;
    esac
  done
  IFS=$old_ifs
done
[ "$found" -gt 0 ] || { echo "no binaries in $bin/bin"; exit 1; }
echo "$found binaries, no empty or relative run path"
