#!/usr/bin/env bash
# make run needs only the program's own: what scripts/install-deps installs for each set (run
# has none of the test, browser or packaging tools; each set holds the one before it; the
# package set holds debian/control's Build-Depends), a build without the test tools that
# configures and builds the two programs, and make run's end, where the program's own ends
# (0, and 1 after Exit or Show all's "no") are a normal end and any other status is not.
source "$(dirname "$0")/lib.sh"

listed() { "$SOURCE_DIR/scripts/install-deps" --list "$1" | grep -v '^npm ' | LC_ALL=C sort; }
run=$(listed run)
package=$(listed package)
test=$(listed test)
for tool in libgtest-dev libbenchmark-dev emscripten chromium nodejs npm lintian debhelper \
    scdoc clang-tidy xvfb diffoscope-minimal; do
    ! grep -Eqx "$tool(-[0-9]+)?" <<<"$run" || fail "install-deps run installs $tool"
done
[ -z "$(comm -23 <(echo "$run") <(echo "$package"))" ] ||
    fail "the package set lacks: $(comm -23 <(echo "$run") <(echo "$package"))"
[ -z "$(comm -23 <(echo "$package") <(echo "$test"))" ] ||
    fail "the test set lacks: $(comm -23 <(echo "$package") <(echo "$test"))"
build_depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
    on && /^ / { print; next } { on = 0 }' "$SOURCE_DIR/debian/control" | tr ',' '\n' |
    sed 's/[(|].*//; s/ //g; s/^debhelper-compat$/debhelper/' | grep -v '^$' | LC_ALL=C sort -u)
[ -z "$(comm -23 <(echo "$build_depends") <(echo "$package"))" ] ||
    fail "the package set lacks Build-Depends: $(comm -23 <(echo "$build_depends") <(echo "$package"))"
"$SOURCE_DIR/scripts/install-deps" --list frob >/dev/null 2>&1 && fail "install-deps took the set frob"

# make run installs the run set and builds the two programs, nothing else.
recipe=$(make -n -C "$SOURCE_DIR" run)
grep -qx 'scripts/install-deps run' <<<"$recipe" || fail "make run does not install the run set: $recipe"
grep -Eq -- '^cmake --build build .*--target bookshop bookshop-stock$' <<<"$recipe" ||
    fail "make run builds more than the two programs: $(grep -- '--build' <<<"$recipe")"

# A configuration on a machine without the test, benchmark and manual page tools: the parts
# that need them are left out, and the two programs are there to build.
cmake -S "$SOURCE_DIR" -B "$SCRATCH/run-build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DSCDOC=SCDOC-NOTFOUND >"$SCRATCH/configure.log" 2>&1 ||
    fail "configuring without the test tools failed: $(tail -n 20 "$SCRATCH/configure.log")"
for folder in tests bench man; do
    [ ! -e "$SCRATCH/run-build/$folder" ] || fail "configured without its tools, $folder/ is built"
done
targets=$(cmake --build "$SCRATCH/run-build" --target help)
for program in bookshop bookshop-stock; do
    grep -q "\.\.\. $program\$" <<<"$targets" || fail "no target $program without the test tools"
done

# make run's end, with a stand-in for the program that ends with each status.
while read -r status outcome; do
    printf '#!/bin/sh\nexit %s\n' "$status" >"$SCRATCH/program"
    chmod +x "$SCRATCH/program"
    made=0
    make -s -C "$SOURCE_DIR" run -o build PROGRAM="$SCRATCH/program" >"$SCRATCH/out" 2>&1 || made=$?
    case $outcome in
        normal) [ "$made" -eq 0 ] || fail "make run failed after status $status: $(cat "$SCRATCH/out")" ;;
        failed)
            [ "$made" -ne 0 ] || fail "make run succeeded after status $status"
            grep -q "bookshop ended with status $status" "$SCRATCH/out" ||
                fail "make run did not say status $status: $(cat "$SCRATCH/out")"
            ;;
    esac
done <<'CASES'
0 normal
1 normal
2 failed
3 failed
255 failed
CASES
echo "PASS"
