#!/usr/bin/env bash
# The installed desktop launcher starts the program in the user's data directory, made when
# missing (the user's alone), whatever directory it is started from, and sends Ctrl+F5's
# screenshots to the user's pictures folder.
source "$(dirname "$0")/lib.sh"

install_into_destdir
launcher=$DESTDIR_PATH$PREFIX/libexec/bookshop/bookshop-launcher
elsewhere=$SCRATCH/elsewhere
mkdir "$elsewhere"

# Each case: a name; XDG_DATA_HOME as UNSET, EMPTY or a value in which HOME stands for the
# case's fresh home directory; and where under that home the stock must land. A relative
# XDG_DATA_HOME does not count, as the base directory rules say.
while read -r name data_home stock_dir; do
    home=$SCRATCH/$name
    mkdir -p "$home"
    case $data_home in
        UNSET) setting=(-u XDG_DATA_HOME) ;;
        EMPTY) setting=(XDG_DATA_HOME=) ;;
        *) setting=(XDG_DATA_HOME="${data_home//HOME/$home}") ;;
    esac
    run_buy_and_exit "$elsewhere" "${setting[@]}" HOME="$home" "$launcher"
    check_bought_record "$home/$stock_dir/book"
    mode=$(stat -c %a "$home/$stock_dir")
    [ "$mode" = 700 ] || fail "$name: $home/$stock_dir was made with mode $mode, not 700"
    [ ! -e "$elsewhere/book" ] || fail "$name: the stock landed in the starting directory"
done <<'CASES'
fresh-data-home HOME/data/home data/home/bookshop
unset UNSET .local/share/bookshop
empty EMPTY .local/share/bookshop
relative data .local/share/bookshop
CASES

# Where the launcher sends screenshots, seen by a stand-in for the program that prints its
# setting. Each case: a name, what xdg-user-dir prints (NONE: it fails; HOME stands for the
# home directory), the setting given to the launcher (UNSET or a path), and the folder due.
program=$DESTDIR_PATH$PREFIX/bin/bookshop
mv "$program" "$SCRATCH/real-bookshop"
printf '#!/bin/sh\nprintf %%s "$BOOKSHOP_PICTURES_DIR"\n' >"$program"
chmod +x "$program"
tools=$SCRATCH/tools
mkdir "$tools"
while read -r name answer given expected; do
    home=$SCRATCH/pictures-$name
    mkdir -p "$home"
    if [ "$answer" = NONE ]; then
        printf '#!/bin/sh\nexit 1\n' >"$tools/xdg-user-dir"
    else
        printf '#!/bin/sh\necho "%s"\n' "${answer//HOME/$home}" >"$tools/xdg-user-dir"
    fi
    chmod +x "$tools/xdg-user-dir"
    setting=(-u BOOKSHOP_PICTURES_DIR)
    [ "$given" = UNSET ] || setting=(BOOKSHOP_PICTURES_DIR="$given")
    folder=$(cd "$elsewhere" && env "${setting[@]}" HOME="$home" PATH="$tools:$PATH" "$launcher")
    [ "$folder" = "${expected//HOME/$home}" ] ||
        fail "$name: the launcher gave BOOKSHOP_PICTURES_DIR=$folder, not ${expected//HOME/$home}"
    [ ! -e "$home/Pictures" ] || fail "$name: the launcher made $home/Pictures before any screenshot"
done <<'CASES'
desktop-folder HOME/Bilder UNSET HOME/Bilder
no-folder-set HOME UNSET HOME/Pictures
no-xdg-user-dir NONE UNSET HOME/Pictures
relative-answer Pictures UNSET HOME/Pictures
already-set HOME/Bilder /srv/shots /srv/shots
CASES
mv "$SCRATCH/real-bookshop" "$program"
echo "PASS"
