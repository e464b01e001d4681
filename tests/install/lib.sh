# Shared helpers of the install tests: the build installed into a scratch DESTDIR, the
# installed program run headless, and the stock record a Buy stores.
# Sourced by each *_test.sh; $1 of the test is the build directory, $2 the source directory.

set -u

BUILD_DIR=$(realpath "$1")
SOURCE_DIR=$(realpath "$2")
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/bookshop-install-XXXXXX")
DESTDIR_PATH=$SCRATCH/dest
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD_DIR/CMakeCache.txt")
trap 'rm -rf "$SCRATCH"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files an install puts under its prefix, one a line, sorted.
installed_files() {
    LC_ALL=C sort <<'FILES'
bin/bookshop
bin/bookshop-stock
libexec/bookshop/bookshop-launcher
libexec/bookshop/bookshop-window-sdl.so
share/applications/bookshop.desktop
share/bash-completion/completions/bookshop-stock
share/doc/bookshop/README.md
share/icons/hicolor/32x32/apps/bookshop.png
share/icons/hicolor/64x64/apps/bookshop.png
share/icons/hicolor/128x128/apps/bookshop.png
share/icons/hicolor/256x256/apps/bookshop.png
share/icons/hicolor/scalable/apps/bookshop.svg
share/man/man1/bookshop.1.gz
share/man/man1/bookshop-stock.1.gz
share/metainfo/example.c_seed_2f221743.bookshop.metainfo.xml
FILES
}

# Installs as make install does. All the install rules are in the one default component;
# naming it makes the install write install_manifest_Unspecified.txt and its record of the
# directories made beside it, so a test never overwrites those of a real make install, which
# make uninstall reads.
install_into_destdir() {
    DESTDIR=$DESTDIR_PATH "$SOURCE_DIR/packaging/install" install "$BUILD_DIR" "$PREFIX" Unspecified \
        >"$SCRATCH/install.log" 2>&1 || fail "install failed: $(cat "$SCRATCH/install.log")"
}

# Uninstalls as make uninstall does, what install_into_destdir installed.
uninstall_from_destdir() {
    DESTDIR=$DESTDIR_PATH "$SOURCE_DIR/packaging/install" uninstall "$BUILD_DIR" "$PREFIX" Unspecified \
        >"$SCRATCH/uninstall.log" 2>&1 || fail "uninstall failed: $(cat "$SCRATCH/uninstall.log")"
}

# Start, pass the title and the credits, buy "ab" by "cd" with 5 copies, go on, then Exit.
BUY_AND_EXIT_KEYS='  1\nab cd 5\n y\n6\n  '

# The 42-byte record Buy stores for that: two 20-byte fields, zero bytes after the text,
# then 5 as a little-endian 16-bit number.
expected_record() {
    printf 'ab'
    head -c 18 /dev/zero
    printf 'cd'
    head -c 18 /dev/zero
    printf '\005\000'
}

# Checks that `file` holds exactly the one record of BUY_AND_EXIT_KEYS.
check_bought_record() {
    local file=$1
    [ -f "$file" ] || fail "no stock file at $file"
    cmp -s "$file" <(expected_record) ||
        fail "stock file $file holds $(od -An -c "$file"), not the record of ab, cd, 5"
}

# Runs a program headless in `directory` with BUY_AND_EXIT_KEYS as its keys and checks that
# it ends through Exit (status 1). The arguments after `directory` are env's: settings
# (NAME=VALUE, -u NAME), then the program.
run_buy_and_exit() {
    local directory=$1
    shift
    local status=0
    # shellcheck disable=SC2059
    (cd "$directory" && printf "$BUY_AND_EXIT_KEYS" |
        BOOKSHOP_DISPLAY=headless env "$@" >"$SCRATCH/stdout" 2>"$SCRATCH/stderr") ||
        status=$?
    [ "$status" -eq 1 ] ||
        fail "$* ended with status $status, not 1 (Exit): $(cat "$SCRATCH/stderr")"
}
