#!/usr/bin/env bash
# Ctrl+F5 with BOOKSHOP_PICTURES_DIR naming another user's folder in a world-writable sticky
# folder (as /tmp is): nothing is saved into it, where that user's own links would be followed
# and the screenshot read, and the refusal is said, the rule named; the program goes on.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root to give a folder to another user"
    exit 77
fi
shared=$SCRATCH/shared
pictures=$shared/pictures
mkdir -m 1777 "$shared" && chown 4244 "$shared" && chmod 1777 "$shared" &&
    mkdir -m 0777 "$pictures" && chown 4243 "$pictures" && chmod 0777 "$pictures" ||
    fail "cannot make the shared folder and another user's pictures folder in it"
export BOOKSHOP_PICTURES_DIR=$pictures
start_to_menu

press_keys ctrl+F5
said="bookshop: cannot save screenshot in $pictures: another user's folder in a world-writable sticky folder, not written into"
wait_until 20 grep -qxF -- "$said" "$SCRATCH/stderr" ||
    fail "Ctrl+F5 did not say \"$said\""
[ -z "$(ls -A "$pictures")" ] || fail "Ctrl+F5 saved into another user's folder: $(ls -A "$pictures")"
shots_here=$(find "$SCRATCH" -maxdepth 1 -name 'bookshop-*.png')
[ -z "$shots_here" ] || fail "the screenshot went to the current directory instead: $shots_here"

leave_through_exit
echo "PASS"
