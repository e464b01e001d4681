#!/usr/bin/env bash
# make install into a DESTDIR: the right files, an installed program that works from any
# directory, a valid desktop entry and metainfo, icons of their sizes, clean manual pages; then
# uninstall removes exactly those files and the directories the install made, once empty, and
# only when given the install's place and no installed package owns them.
source "$(dirname "$0")/lib.sh"

# Something already in a shared directory, which uninstall must leave alone, and a directory
# that was there before, empty, which uninstall must not remove.
mkdir -p "$DESTDIR_PATH$PREFIX/share/applications" "$DESTDIR_PATH$PREFIX/share/man/man1"
echo '[Desktop Entry]' >"$DESTDIR_PATH$PREFIX/share/applications/other.desktop"

install_into_destdir
root=$DESTDIR_PATH$PREFIX

expected=$( (installed_files; echo share/applications/other.desktop) | LC_ALL=C sort)
installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] ||
    fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$installed"))"
[ -x "$root/bin/bookshop" ] || fail "bin/bookshop is not executable"
[ -x "$root/libexec/bookshop/bookshop-launcher" ] || fail "the launcher is not executable"

# The installed program loads its window from its own folder (SDL's offscreen driver, asked
# for here, is then refused as no screen).
module=$(realpath "$root/libexec/bookshop/bookshop-window-sdl.so")
(cd "$SCRATCH" && DISPLAY=:0 SDL_VIDEODRIVER=offscreen LD_DEBUG=files \
    LD_DEBUG_OUTPUT="$SCRATCH/loads" env -u BOOKSHOP_DISPLAY "$root/bin/bookshop" </dev/null \
    >/dev/null 2>&1) || true
grep -qF "file=$module " "$SCRATCH"/loads.* || fail "the installed program did not load $module"

# From another directory: the stock lands there, and nothing is read from the build.
mkdir "$SCRATCH/shop"
run_buy_and_exit "$SCRATCH/shop" "$root/bin/bookshop"
check_bought_record "$SCRATCH/shop/book"

entry=$root/share/applications/bookshop.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
grep -qx 'Name=Book Shop' "$entry" || fail "the entry's Name is not \"Book Shop\""
grep -qx 'Categories=Office;' "$entry" || fail "the entry is not in Categories Office"
grep -qx "Exec=$PREFIX/libexec/bookshop/bookshop-launcher" "$entry" ||
    fail "the entry's Exec is not the installed launcher: $(grep '^Exec=' "$entry")"

for size in 32 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/bookshop.png
    shape=$(identify -format '%w %h' "$icon") || fail "$icon is no image"
    [ "$shape" = "$size $size" ] || fail "$icon is $shape pixels, not $size x $size"
    # The disc's middle is the program's cyan (00AAAA) or close to it once scaled.
    middle=$(convert "$icon" -crop "1x1+$((size / 2))+$((size / 8 * 7 - 1))" -depth 8 \
        -format '%[hex:p{0,0}]' info:)
    [ "${middle:0:6}" = 00AAAA ] || fail "$icon: the disc near the bottom is $middle, not 00AAAA"
done

# The scalable icon, rendered at 256 px, is the same picture as the 256 px icon: the two
# differ in the edges of strokes, not in any stroke or the disc (a missing title would change
# about 3.5 % of the pixels).
svg=$root/share/icons/hicolor/scalable/apps/bookshop.svg
xmllint --noout "$svg" || fail "$svg is no well-formed XML"
rsvg-convert -w 256 -h 256 "$svg" -o "$SCRATCH/scalable.png" || fail "rsvg-convert cannot draw $svg"
differing=$(compare -metric AE -fuzz 30% "$SCRATCH/scalable.png" \
    "$root/share/icons/hicolor/256x256/apps/bookshop.png" null: 2>&1) || true
[ "${differing%%.*}" -lt $((256 * 256 * 15 / 1000)) ] 2>/dev/null ||
    fail "the scalable icon differs from the 256 px one in $differing pixels"

# The metainfo that software centres list passes AppStream's own check, pedantic notes and all.
# As built by default it names no address, so the check has nothing to fetch; a build given
# its home page and screenshot (whose addresses the tests cannot reach) is checked without.
# AppStream 1.0 (Debian 13) also wants a home page: without one, that warning alone is
# allowed, since the build names one only where it is published (the package names its own).
metainfo=$(echo "$root"/share/metainfo/*.metainfo.xml)
offline=
if grep -Eq '<url|<image' "$metainfo"; then
    offline=--no-net
fi
if ! appstreamcli validate $offline --pedantic --no-color "$metainfo" >"$SCRATCH/appstream.log" 2>&1; then
    if [ -n "$offline" ] || grep -E '^[EW]:' "$SCRATCH/appstream.log" | grep -qv ': url-homepage-missing$'; then
        fail "appstreamcli refuses the metainfo: $(cat "$SCRATCH/appstream.log")"
    fi
fi
grep -q "<release version=\"$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")\"" \
    "$metainfo" || fail "the metainfo does not name this release"

# The manual pages render without a single warning, as built and as installed.
for page in "$BUILD_DIR"/man/bookshop.1 "$BUILD_DIR"/man/bookshop-stock.1; do
    warnings=$(groff -ww -man -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
done
for page in "$root"/share/man/man1/*.1.gz; do
    rendered=$(MANWIDTH=80 man -l "$page" 2>"$SCRATCH/man.err") || fail "man -l $page failed"
    [ ! -s "$SCRATCH/man.err" ] || fail "man -l $page warns: $(cat "$SCRATCH/man.err")"
    for section in NAME 'EXIT STATUS' AUTHORS COPYRIGHT; do
        grep -q "^$section" <<<"$rendered" || fail "man -l $page shows no $section section"
    done
    grep -q 'MIT' <<<"$(sed -n '/^COPYRIGHT/,/^[A-Z]/p' <<<"$rendered")" ||
        fail "$page does not name the MIT licence under COPYRIGHT"
done
# bookshop(1) names the README where the package installs it; bookshop-stock(1) gives the
# exit statuses of every command its help lists.
MANWIDTH=80 man -l "$root/share/man/man1/bookshop.1.gz" 2>/dev/null | tr -s ' \n' ' ' |
    grep -q '/usr/share/doc/bookshop/README.md.gz' || fail "bookshop(1) does not name the README"
statuses=$(MANWIDTH=200 man -l "$root/share/man/man1/bookshop-stock.1.gz" 2>/dev/null |
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' | sed -n 's/^       \([a-z][a-z, -]*\)$/\1/p' | tr ',' '\n' |
    tr -d ' ')
for command in $("$root/bin/bookshop-stock" --help | awk '/^Commands:/ { on = 1; next }
    on && /^  [^ ]/ { print $1; next } on && /^   / { next } on { exit }'); do
    grep -qx "$command" <<<"$statuses" || fail "bookshop-stock(1) gives no exit status for $command"
done

# Uninstall refuses, removing nothing and saying why, when it is not given the install's place,
# and when an installed package owns a file it would remove (a stand-in dpkg-query says that
# the package bookshop owns bin/bookshop, as it does where the package is installed too).
mkdir "$SCRATCH/owner"
cat >"$SCRATCH/owner/dpkg-query" <<'OWNER'
#!/bin/sh
shift 2
for path in "$@"; do
    case $path in */bin/bookshop) echo "bookshop: $path" ;; esac
done
OWNER
chmod +x "$SCRATCH/owner/dpkg-query"
before=$(cd "$DESTDIR_PATH" && find . | LC_ALL=C sort)
while read -r destdir prefix path expected_status said; do
    [ "$destdir" != - ] || destdir=
    status=0
    DESTDIR=$destdir PATH="$path" "$SOURCE_DIR/packaging/install" uninstall "$BUILD_DIR" "$prefix" \
        Unspecified >"$SCRATCH/refused.log" 2>&1 || status=$?
    [ "$status" -eq "$expected_status" ] && grep -qF "$said" "$SCRATCH/refused.log" ||
        fail "uninstall with DESTDIR '$destdir' and PREFIX $prefix: status $status, not" \
            "$expected_status with \"$said\": $(cat "$SCRATCH/refused.log")"
    [ "$(cd "$DESTDIR_PATH" && find . | LC_ALL=C sort)" = "$before" ] ||
        fail "the refused uninstall with DESTDIR '$destdir' and PREFIX $prefix removed files"
done <<CASES
- $PREFIX $PATH 2 went to PREFIX=$PREFIX with DESTDIR=$DESTDIR_PATH, not to PREFIX=$PREFIX without DESTDIR
$DESTDIR_PATH /opt/elsewhere $PATH 2 not to PREFIX=/opt/elsewhere with DESTDIR=$DESTDIR_PATH
$DESTDIR_PATH $PREFIX $SCRATCH/owner:$PATH 1 bookshop: $DESTDIR_PATH$PREFIX/bin/bookshop
CASES

# Something put into a directory that the install made, after it: that directory stays.
echo 'another icon' >"$root/share/icons/hicolor/32x32/apps/other.png"

uninstall_from_destdir
left=$(cd "$DESTDIR_PATH" && find . -type f -o -type l | LC_ALL=C sort)
[ "$left" = "$(printf './%s/share/applications/other.desktop\n./%s/share/icons/hicolor/32x32/apps/other.png' \
    "${PREFIX#/}" "${PREFIX#/}")" ] || fail "after uninstall the DESTDIR holds: $left"
# Left: the directories that were there before the install, and those still holding someone
# else's file; every other directory the install made is gone.
directories=$(cd "$root" && find . -type d | LC_ALL=C sort | tr '\n' ' ')
[ "$directories" = ". ./share ./share/applications ./share/icons ./share/icons/hicolor \
./share/icons/hicolor/32x32 ./share/icons/hicolor/32x32/apps ./share/man ./share/man/man1 " ] ||
    fail "after uninstall the directories under the prefix are: $directories"
echo "PASS"
