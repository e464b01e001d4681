#!/usr/bin/env bash
# Two builds of the same source give byte-identical packages: the one package_build made from
# a copy of the tree, and one built here from its source package, unpacked in a folder of
# another name, later, with another umask, time zone and locale. Every date in a package comes
# from debian/changelog (SOURCE_DATE_EPOCH), every path in it from the tree, not where it lay.
# When they differ the first difference is shown (by diffoscope where it is installed).
# $3 is where package_build put its packages.
source "$(dirname "$0")/lib.sh"
packages=$3

version=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Version)
second=$SCRATCH/rebuilt-elsewhere
dpkg-source -x "$packages/first/bookshop_$version.dsc" "$second" >"$SCRATCH/unpack.log" 2>&1 ||
    fail "dpkg-source -x failed: $(cat "$SCRATCH/unpack.log")"
(cd "$second" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
    dpkg-buildpackage -us -uc -b -j"${JOBS:-$(nproc)}") >"$SCRATCH/build.log" 2>&1 ||
    fail "the second build failed: $(tail -n 40 "$SCRATCH/build.log")"

compared=0
for first in "$packages"/first/*.deb; do
    again=$SCRATCH/$(basename "$first")
    [ -f "$again" ] || fail "the second build made no $(basename "$first"): $(ls "$SCRATCH")"
    compared=$((compared + 1))
    cmp -s "$first" "$again" && continue
    if command -v diffoscope >/dev/null; then
        difference=$(diffoscope --text - "$first" "$again" 2>&1 | head -n 60)
    else
        difference=$(cmp "$first" "$again"; cmp -l "$first" "$again" | head -n 10)
    fi
    fail "$(basename "$first") differs between two builds:
$difference"
done
[ "$compared" -ge 2 ] || fail "only $compared packages to compare in $packages/first"
echo "PASS: $compared packages byte for byte the same"
