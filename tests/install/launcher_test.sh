#!/usr/bin/env bash
# The installed desktop launcher starts the program in the user's data directory, made when
# missing (the user's alone), whatever directory it is started from.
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
echo "PASS"
