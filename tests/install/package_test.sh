#!/usr/bin/env bash
# make package: a Debian package named bookshop, of the project's version with a Debian
# revision, holding the installed files under /usr with its programs hardened and stripped,
# depending on its libraries and on the fonts read at run time, its debugging information in
# bookshop-dbgsym, and clean for lintian, pedantic tags included. $3 is 1 when the build is
# sanitized.
source "$(dirname "$0")/lib.sh"
SANITIZED=$3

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
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")-1
deb=$SCRATCH/package/bookshop_${version}_$(dpkg --print-architecture).deb
dbgsym=$SCRATCH/package/bookshop-dbgsym_${version}_$(dpkg --print-architecture).ddeb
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
# What make install puts down, under /usr, with the README compressed and Debian's own files.
expected=$( (installed_files | sed 's|/README\.md$|/README.md.gz|; s|^|usr/|'
    printf '%s\n' usr/share/doc/bookshop/changelog.Debian.gz usr/share/doc/bookshop/copyright \
        usr/share/lintian/overrides/bookshop) | LC_ALL=C sort)
[ "$contents" = "$expected" ] ||
    fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$contents"))"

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

# Hardened as Debian builds its packages (the programs and the window's module): BIND_NOW, the stack protector, fortified calls.
programs="$SCRATCH/unpacked/usr/bin/bookshop $SCRATCH/unpacked/usr/bin/bookshop-stock
    $SCRATCH/unpacked/usr/libexec/bookshop/bookshop-window-sdl.so"
for program in $programs; do
    readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not linked with BIND_NOW"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$program has no relro segment"
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq ' __[a-z]+_chk(@| )' <<<"$symbols" || fail "$program calls no fortified function"
    ! readelf -S "$program" | grep -q '\.debug_info' || fail "$program is not stripped"
done

# The debugging information, in a package of its own that goes with exactly this one.
[ -f "$dbgsym" ] || fail "no $dbgsym; cpack made: $(ls "$SCRATCH/package")"
[ "$(dpkg-deb -f "$dbgsym" Depends)" = "bookshop (= $version)" ] ||
    fail "bookshop-dbgsym depends on $(dpkg-deb -f "$dbgsym" Depends)"
debug_files=$(dpkg-deb -c "$dbgsym" | grep -c '/usr/lib/debug/\.build-id/.*\.debug$')
[ "$debug_files" -eq "$(wc -w <<<"$programs")" ] ||
    fail "bookshop-dbgsym holds $debug_files debug files for: $programs"

# Pedantic: not even a P: tag (the one override is explained in packaging/lintian-overrides).
lintian --pedantic --no-tag-display-limit "$deb" >"$SCRATCH/lintian.log" 2>&1
if grep -Eq '^[EWP]:' "$SCRATCH/lintian.log"; then
    fail "lintian reports: $(grep -E '^[EWP]:' "$SCRATCH/lintian.log")"
fi
echo "PASS"
