#!/usr/bin/env bash
# Builds the API reference from the configured Doxyfile into a scratch folder and fails on any
# doxygen warning (an undocumented item among them), on a page that shows where the tree or
# the build lives, and on a Compat_ entry outside its chapter.
set -euo pipefail
doxygen=$1 doxyfile=$2 src=$3 build=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Later settings win: the same configuration, written elsewhere.
{ cat "$doxyfile"; echo "OUTPUT_DIRECTORY = $work"; echo "WARN_LOGFILE = $work/warnings.log"; } |
  (cd "$work" && "$doxygen" -) >"$work/doxygen.out" 2>&1 || { cat "$work/doxygen.out"; exit 1; }
status=0
if [ -s "$work/warnings.log" ]; then
  echo "doxygen warnings:"; cat "$work/warnings.log"; status=1
fi
html=$work/html
title=$(grep -o '<title>[^<]*</title>' "$html/vkprinter_8h.html")
if [ "$title" != "<title>vkprinter: vkprinter.h File Reference</title>" ]; then
  echo "file page title: $title"; status=1
fi
for dir in "$src" "$build" "$work"; do
  if grep -rlF "$dir" "$html" | grep .; then echo "pages above name $dir"; status=1; fi
done
# Every second name declared by the header is in the Compat_ chapter.
for name in $(grep -o '^ *X(\(Pos\|Label\)_[A-Za-z0-9]*' "$src/sdk/include/vkprinter.h" | sed 's/.*X(//'); do
  if ! grep -q "Compat_$name<" "$html/group__compat.html"; then
    echo "Compat_$name is missing from the second-names chapter"; status=1
  fi
done
[ $status = 0 ] && echo "API reference ok"
exit $status
