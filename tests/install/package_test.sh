#!/usr/bin/env bash
# make package: a Debian package named bookshop, of the project's version, holding the
# installed files under /usr, depending on its libraries and on the fonts read at run time,
# and with no lintian errors. $3 is 1 when the build has bookshop-stock, $4 1 when it is
# sanitized.
source "$(dirname "$0")/lib.sh"
HAS_STOCK_TOOL=$3
SANITIZED=$4

# A package of sanitized programs would be shipped to no one, and the plain build already
# checks how the package is made.
if [ "$SANITIZED" = 1 ]; then
    echo "SKIP: no package is made from a sanitized build"
    exit 77
fi

# A real make install's manifest, which make uninstall reads, must survive packaging.
manifest=$BUILD_DIR/install_manifest.txt
manifest_before=$(cat "$manifest" 2>/dev/null || echo none)
(cd "$SCRATCH" && cpack -G DEB -B "$SCRATCH/package" --config "$BUILD_DIR/CPackConfig.cmake" \
    >"$SCRATCH/cpack.log" 2>&1) || fail "cpack failed: $(cat "$SCRATCH/cpack.log")"
[ "$(cat "$manifest" 2>/dev/null || echo none)" = "$manifest_before" ] ||
    fail "packaging rewrote $manifest"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
deb=$SCRATCH/package/bookshop_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$SCRATCH/package")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = bookshop ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version)"
[ -n "$(field Maintainer)" ] || fail "the package has no maintainer"
[ -n "$(field Description)" ] || fail "the package has no description"
depends=$(field Depends)
for needed in hershey-fonts-data console-setup-linux sensible-utils libsdl2-2.0-0 libpng16-16 \
    libhersheyfont0 libc6; do
    grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" ||
        fail "Depends lacks $needed: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' |
    LC_ALL=C sort)
expected="usr/bin/bookshop
usr/libexec/bookshop/bookshop-launcher
usr/share/applications/bookshop.desktop
usr/share/doc/bookshop/README.md
usr/share/doc/bookshop/changelog.gz
usr/share/doc/bookshop/copyright
usr/share/icons/hicolor/128x128/apps/bookshop.png
usr/share/icons/hicolor/256x256/apps/bookshop.png
usr/share/icons/hicolor/32x32/apps/bookshop.png
usr/share/icons/hicolor/64x64/apps/bookshop.png
usr/share/icons/hicolor/scalable/apps/bookshop.svg
usr/share/man/man1/bookshop.1.gz"
if [ "$HAS_STOCK_TOOL" = 1 ]; then
    expected=$(printf '%s\nusr/bin/bookshop-stock\nusr/share/man/man1/bookshop-stock.1.gz' \
        "$expected")
fi
[ "$contents" = "$(LC_ALL=C sort <<<"$expected")" ] ||
    fail "the package's files differ from the expected ones:
$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$contents"))"

# The entry points at the launcher where the package puts it, whatever this build's prefix.
mkdir "$SCRATCH/unpacked"
dpkg-deb -x "$deb" "$SCRATCH/unpacked"
grep -qx 'Exec=/usr/libexec/bookshop/bookshop-launcher' \
    "$SCRATCH/unpacked/usr/share/applications/bookshop.desktop" ||
    fail "the packaged entry's Exec is $(grep '^Exec=' \
        "$SCRATCH/unpacked/usr/share/applications/bookshop.desktop")"

# The packaged program runs from the unpacked tree: the launcher finds it beside itself.
mkdir "$SCRATCH/shop"
run_buy_and_exit "$SCRATCH/shop" XDG_DATA_HOME="$SCRATCH/data" \
    "$SCRATCH/unpacked/usr/libexec/bookshop/bookshop-launcher"
check_bought_record "$SCRATCH/data/bookshop/book"

lintian --no-tag-display-limit "$deb" >"$SCRATCH/lintian.log" 2>&1
if grep -q '^E:' "$SCRATCH/lintian.log"; then
    fail "lintian reports errors: $(grep '^E:' "$SCRATCH/lintian.log")"
fi
echo "PASS"
