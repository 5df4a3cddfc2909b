#!/bin/sh
# Every component library in the folder exports ENV_FWV_V00M00_GFunc and
# nothing else.
set -eu
dir=$1
found=0
for lib in "$dir"/*.so; do
  case $(basename "$lib") in
    lib*.so|rx0nox00.so) continue ;;   # components carry no "lib" prefix: libvym and the stand-ins are none
  esac
  found=1
  syms=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
  if [ "$syms" != "ENV_FWV_V00M00_GFunc" ]; then
    echo "$lib exports more than the binding function:"
    echo "$syms"
    exit 1
  fi
done
[ "$found" = 1 ] || { echo "no component library in $dir"; exit 1; }
echo "exports checked"
