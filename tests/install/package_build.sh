#!/usr/bin/env bash
# Builds the package as make source-package and make package do, into $1 (made anew) from a
# copy of the source tree $2: the source package, then, in the same copy, the binary packages,
# all in $1/first/. Both come from the one copy, so that what the reproducible test rebuilds
# from the source package is what the binary packages were built from. package_test and
# reproducible_test look at what it made.
set -euo pipefail
packages=$1
source_tree=$2
rm -rf "$packages"
mkdir -p "$packages/first"
"$source_tree/packaging/build-package" --source "$source_tree" "$packages/first/bookshop" \
    >"$packages/source.log" 2>&1 || { tail -n 40 "$packages/source.log"; exit 1; }
(cd "$packages/first/bookshop" && dpkg-buildpackage -us -uc -b -j"${JOBS:-$(nproc)}") \
    >"$packages/binary.log" 2>&1 || { tail -n 40 "$packages/binary.log"; exit 1; }
echo "PASS"
