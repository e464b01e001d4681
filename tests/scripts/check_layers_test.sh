#!/usr/bin/env bash
# scripts/check-layers over a small tree of its own: the tree as the layers allow passes, and
# each way of slipping an include past the check is planted in turn and must fail it, naming
# the file.
#   check_layers_test.sh SOURCE-DIR
set -u
source_dir=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bookshop-check-layers-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A tree with one file in each kind of folder, every include allowed; $1 is its directory.
make_tree() {
    local tree=$1
    mkdir -p "$tree/scripts" "$tree/screen/text" "$tree/screen/surface" "$tree/records" \
        "$tree/app" "$tree/tests/app"
    cp "$source_dir/scripts/check-layers" "$tree/scripts/"
    printf '#include <string>\n' >"$tree/screen/text/text.h"
    printf '#include "screen/text/text.h"\n' >"$tree/screen/surface/surface.h"
    printf '#include <vector>\n#include "screen/text/text.h"\n#include "records/book.h"\n' \
        >"$tree/records/book.cpp"
    printf '#include "records/book.cpp"\n' >"$tree/records/book.h"
    printf '#include "records/book.h"\n#include "screen/surface/surface.h"\n' >"$tree/app/main.cpp"
    printf '#include "app/main.cpp"\n#include <gtest/gtest.h>\n' >"$tree/tests/app/app_test.cpp"
    git -C "$tree" init -q
    git -C "$tree" add .
}

# Runs the check in a fresh tree with `content` planted as `file`; prints what it said.
planted() {
    local file=$1 content=$2 tree
    tree=$(mktemp -d "$scratch/tree-XXXXXX")
    make_tree "$tree"
    mkdir -p "$(dirname "$tree/$file")"
    printf '%s\n' "$content" >"$tree/$file"
    git -C "$tree" add .
    "$tree/scripts/check-layers"
}

tree=$scratch/clean
make_tree "$tree"
said=$("$tree/scripts/check-layers") || fail "the allowed tree fails the check: $said"

# What is planted, where, and a part of what the check must say.
cases=(
    'records/store.cpp|#include "screen/surface/surface.h"|records/store.cpp includes screen/surface/surface.h, which is not below records/'
    'records/store.cpp|    #include "screen/surface/surface.h"|records/store.cpp includes screen/surface/surface.h'
    'records/store.cpp|#  include "screen/surface/surface.h"|records/store.cpp includes screen/surface/surface.h'
    'records/store.cpp|#include <screen/surface/surface.h>|records/store.cpp includes screen/surface/surface.h'
    'records/store.cpp|	#include<app/main.cpp>|records/store.cpp includes app/main.cpp'
    'records/store.cpp|#include "../screen/surface/surface.h"|does not name a file from the top of the tree'
    'records/store.cpp|#include "records/../screen/surface/surface.h"|does not name a file from the top of the tree'
    'records/store.cpp|#include "surface.h"|does not name a file from the top of the tree'
    'records/store.cpp|#include STORE_HEADER|cannot read the include'
    'screen/text/text.cpp|#include "screen/surface/surface.h"|screen/text/text.cpp includes screen/surface/surface.h, which is not below screen/text/'
    'extras/extra.cpp|#include <string>|extras/extra.cpp is in extras/, which has no row'
    'screen/widgets/widget.h|#include "screen/text/text.h"|screen/widgets/widget.h is in screen/widgets/, which has no row'
    'records/sub/part.h|#include <string>|records/sub/part.h is in records/sub/, which has no row'
    'top.cpp|#include <string>|top.cpp is in ./, which has no row'
)
for row in "${cases[@]}"; do
    IFS='|' read -r file content expected <<<"$row"
    if said=$(planted "$file" "$content"); then
        fail "'$content' in $file passes the check"
    fi
    case "$said" in
        *"$expected"*) ;;
        *) fail "'$content' in $file: expected '$expected', the check said: $said" ;;
    esac
done

# Allowed forms stay allowed: any indentation of an allowed include, a system header in angle
# brackets, the tests including anything.
allowed_cases=(
    'app/more.cpp|  #  include <records/book.h>'
    'records/more.cpp|#include <sys/stat.h>'
    'tests/records/more_test.cpp|#include "app/main.cpp"'
)
for row in "${allowed_cases[@]}"; do
    IFS='|' read -r file content <<<"$row"
    said=$(planted "$file" "$content") || fail "'$content' in $file fails the check: $said"
done
echo "check-layers: ${#cases[@]} planted includes refused, ${#allowed_cases[@]} allowed"
