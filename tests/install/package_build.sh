#!/usr/bin/env bash
# Builds the package as make package and make source-package do, into $1 (made anew): the
# binary packages from a copy of the source tree $2 in $1/first/, and the source package in
# $1/source/. package_test and reproducible_test look at what it made.
set -euo pipefail
packages=$1
source_tree=$2
rm -rf "$packages"
mkdir -p "$packages/first" "$packages/source"
"$source_tree/packaging/build-package" --source "$source_tree" "$packages/source/bookshop" \
    >"$packages/source.log" 2>&1 || { tail -n 40 "$packages/source.log"; exit 1; }
"$source_tree/packaging/build-package" --binary "$source_tree" "$packages/first/bookshop" \
    >"$packages/first.log" 2>&1 || { tail -n 40 "$packages/first.log"; exit 1; }
echo "PASS"
