#!/usr/bin/env bash
# The package dpkg-buildpackage made (package_build): named bookshop, of the project's version
# with a Debian revision, holding the installed files under /usr with its programs hardened and
# stripped, depending on its libraries and on the fonts read at run time, recommending what
# its completion and launcher use, its debugging information in bookshop-dbgsym, its completion
# loaded by bash-completion, and clean for lintian, pedantic tags included, as is its source
# package. $3 is where package_build put them.
source "$(dirname "$0")/lib.sh"
packages=$3

project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
version=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Version)
[ "${version%-*}" = "$project_version" ] ||
    fail "debian/changelog is at $version, the project at $project_version"
architecture=$(dpkg --print-architecture)
deb=$packages/first/bookshop_${version}_$architecture.deb
dbgsym=$packages/first/bookshop-dbgsym_${version}_$architecture.deb
[ -f "$deb" ] || fail "no $deb; the build made: $(ls "$packages/first")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = bookshop ] || fail "the package is named $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version)"
[ -n "$(field Maintainer)" ] || fail "the package has no maintainer"
[ -n "$(field Description)" ] || fail "the package has no description"
# The field's packages by name, versions and alternatives aside, hold each one named.
has() {
    local name=$1 list=$2 needed
    shift 2
    for needed in "$@"; do
        tr ',|' '\n\n' <<<"$list" | sed 's/^ *//; s/[ (].*//' | grep -qxF "$needed" ||
            fail "$name lacks $needed: $list"
    done
}
has Depends "$(field Depends)" hershey-fonts-data console-setup-linux sensible-utils
has Recommends "$(field Recommends)" bash-completion xdg-user-dirs

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' |
    LC_ALL=C sort)
# What make install puts down, under /usr, with the README compressed and Debian's own files.
expected=$( (installed_files | sed 's|/README\.md$|/README.md.gz|; s|^|usr/|'
    printf '%s\n' usr/share/doc/bookshop/changelog.Debian.gz usr/share/doc/bookshop/copyright \
        usr/share/lintian/overrides/bookshop) | LC_ALL=C sort)
[ "$contents" = "$expected" ] ||
    fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$contents"))"

# Every date in it is the changelog's: the archive's times, the manual pages, the metainfo.
changelog_date=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Timestamp)
other_times=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time |
    awk -v date="$(date -u -d "@$changelog_date" '+%Y-%m-%d %H:%M:%S')" \
        '{ time = $4 " " $5; if (time > date) print $6, time }')
[ -z "$other_times" ] || fail "files dated after the changelog: $other_times"
mkdir "$SCRATCH/unpacked"
dpkg-deb -x "$deb" "$SCRATCH/unpacked"
usr=$SCRATCH/unpacked/usr
day=$(date -u -d "@$changelog_date" +%Y-%m-%d)
for page in "$usr"/share/man/man1/*.1.gz; do
    zgrep -q "^\.TH .* \"$day\"" "$page" || fail "$page is not dated $day: $(zgrep '^\.TH' "$page")"
done
grep -q "<release version=\"$project_version\" date=\"$day\"" "$usr"/share/metainfo/*.xml ||
    fail "the metainfo's release is not $project_version of $day"

# It depends on the package of every library its programs link, by the name this release gives
# it (libpng16-16 on Debian 12, libpng16-16t64 on Debian 13).
library_package() {
    local path candidate
    for path in $(ldconfig -p | awk -v name="$1" '$1 == name { print $NF }'); do
        for candidate in "$path" "$(realpath "$path")" "/usr${path#/usr}" "${path#/usr}"; do
            dpkg-query -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return
        done
    done
    fail "no installed package holds $1"
}
needed=$(for program in "$usr"/bin/* "$usr"/libexec/bookshop/*.so; do
    readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | LC_ALL=C sort -u)
[ -n "$needed" ] || fail "the packaged programs link no library"
for library in $needed; do
    has Depends "$(field Depends)" "$(library_package "$library")"
done

# The entry points at the launcher where the package puts it, whatever this build's prefix.
grep -qx 'Exec=/usr/libexec/bookshop/bookshop-launcher' "$usr/share/applications/bookshop.desktop" ||
    fail "the packaged entry's Exec is $(grep '^Exec=' "$usr/share/applications/bookshop.desktop")"

# The packaged program runs from the unpacked tree: the launcher finds it beside itself.
mkdir "$SCRATCH/shop"
run_buy_and_exit "$SCRATCH/shop" XDG_DATA_HOME="$SCRATCH/data" "$usr/libexec/bookshop/bookshop-launcher"
check_bought_record "$SCRATCH/data/bookshop/book"

# Hardened as Debian builds its packages with all hardening (the programs and the window's
# module): PIE, BIND_NOW, relro, the stack protector, fortified calls.
programs="$usr/bin/bookshop $usr/bin/bookshop-stock $usr/libexec/bookshop/bookshop-window-sdl.so"
for program in $programs; do
    readelf -h "$program" | grep -q 'Type:.*DYN' || fail "$program is not position independent"
    readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not linked with BIND_NOW"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$program has no relro segment"
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq ' __[a-z]+_chk(@| )' <<<"$symbols" || fail "$program calls no fortified function"
    ! readelf -S "$program" | grep -q '\.debug_info' || fail "$program is not stripped"
done

# The debugging information, in a package of its own that goes with exactly this one. Its
# compile units name the flags they were compiled with: stack clash and control-flow
# protection too, each where the compiler has it.
[ -f "$dbgsym" ] || fail "no $dbgsym; the build made: $(ls "$packages/first")"
[ "$(dpkg-deb -f "$dbgsym" Depends)" = "bookshop (= $version)" ] ||
    fail "bookshop-dbgsym depends on $(dpkg-deb -f "$dbgsym" Depends)"
elf_files=$(find "$usr" -type f -exec sh -c 'readelf -h "$1" >/dev/null 2>&1' sh {} \; -print)
debug_files=$(dpkg-deb -c "$dbgsym" | grep -c '/usr/lib/debug/\.build-id/.*\.debug$')
[ "$debug_files" -eq "$(wc -w <<<"$elf_files")" ] ||
    fail "bookshop-dbgsym holds $debug_files debug files for: $elf_files"
dpkg-deb -x "$dbgsym" "$SCRATCH/debug"
producers=$(find "$SCRATCH/debug" -name '*.debug' -exec readelf -z --string-dump=.debug_str {} + \
    2>/dev/null | grep -o 'GNU C++.*' | sort -u)
[ -n "$producers" ] || fail "the debugging information names no compiler"
for flag in -fstack-clash-protection -fcf-protection; do
    g++ "$flag" -Werror -E -x c++ /dev/null >/dev/null 2>&1 || continue
    ! grep -qv -- "$flag" <<<"$producers" ||
        fail "compiled without $flag: $(grep -v -- "$flag" <<<"$producers")"
done

# bash-completion, which the package recommends, loads the packaged completion in an
# interactive bash the first time bookshop-stock is completed (the unpacked tree stands for
# /usr through XDG_DATA_DIRS, as a second data directory would).
mkdir "$SCRATCH/home"
cat >"$SCRATCH/home/.bashrc" <<RC
source /usr/share/bash-completion/bash_completion
__load_completion bookshop-stock
complete -p bookshop-stock >"$SCRATCH/completion"
RC
env -i HOME="$SCRATCH/home" PATH="$usr/bin:/usr/bin:/bin" XDG_DATA_DIRS="$usr/share" TERM=dumb \
    bash -i </dev/null >/dev/null 2>"$SCRATCH/bash.err"
grep -q '_bookshop_stock bookshop-stock$' "$SCRATCH/completion" 2>/dev/null ||
    fail "bash-completion did not load the packaged completion: $(cat "$SCRATCH/bash.err")"

# Pedantic: not even a P: tag (the one override is explained in
# debian/bookshop.lintian-overrides), for the package, its source package and the .changes of
# the build, which names the two .debs and the .buildinfo beside it.
dsc=$(ls "$packages"/first/bookshop_"$version".dsc) || fail "no source package: $(ls "$packages/first")"
changes=$packages/first/bookshop_${version}_$architecture.changes
[ -f "$changes" ] || fail "no $changes; the build made: $(ls "$packages/first")"
for checked in "$deb" "$dsc" "$changes"; do
    lintian --pedantic --tag-display-limit 0 "$checked" >"$SCRATCH/lintian.log" 2>&1
    if grep -Eq '^[EWP]:' "$SCRATCH/lintian.log"; then
        fail "lintian reports on $checked: $(grep -E '^[EWP]:' "$SCRATCH/lintian.log")"
    fi
done
echo "PASS"
