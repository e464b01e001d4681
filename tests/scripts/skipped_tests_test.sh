#!/usr/bin/env bash
# scripts/skipped-tests over the JUnit report of a small CTest run of its own: tests that skip
# themselves as ours do (GoogleTest's "[  SKIPPED ]" with its reason, a script's "SKIP: " and
# status 77) are counted with their reasons, most first; a test that passed, one that failed
# and one CTest could not run for a failed fixture are not.
#   skipped_tests_test.sh SOURCE-DIR
set -u
source_dir=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bookshop-skipped-tests-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$scratch/project"
# What a GoogleTest test prints when it skips itself: its name, then the reason.
cat >"$scratch/project/gtest_skip.sh" <<'END'
printf '[ RUN      ] %s\nx_test.cpp:12: Skipped\n%s\n\n[  SKIPPED ] %s (0 ms)\n' "$1" "$2" "$1"
END
cat >"$scratch/project/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
set(skip bash ${CMAKE_CURRENT_SOURCE_DIR}/gtest_skip.sh)
add_test(NAME Lock.OtherUser COMMAND ${skip} Lock.OtherUser "needs root")
add_test(NAME Replacement.OtherOwner COMMAND ${skip} Replacement.OtherOwner "needs root")
add_test(NAME Files.Unnamed COMMAND ${skip} Files.Unnamed "no unnamed files")
add_test(NAME window.keys COMMAND bash -c "echo 'SKIP: no X server'; exit 77")
add_test(NAME passes COMMAND true)
add_test(NAME setup COMMAND false)
add_test(NAME needs_setup COMMAND true)
set_tests_properties(Lock.OtherUser Replacement.OtherOwner Files.Unnamed passes
                     PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
set_tests_properties(window.keys PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(setup PROPERTIES FIXTURES_SETUP ready)
set_tests_properties(needs_setup PROPERTIES FIXTURES_REQUIRED ready)
END
cmake -S "$scratch/project" -B "$scratch/build" >/dev/null || fail "cannot configure the project"
(cd "$scratch/build" && ctest --output-junit results.xml >/dev/null 2>&1)

said=$("$source_dir/scripts/skipped-tests" "$scratch/build/results.xml" "the run") ||
    fail "skipped-tests failed: $said"
expected="the run: 4 of 7 tests skipped:
  2  needs root
       Lock.OtherUser
       Replacement.OtherOwner
  1  no X server
       window.keys
  1  no unnamed files
       Files.Unnamed"
[ "$said" = "$expected" ] || fail "skipped-tests said:
$said
and not:
$expected"

# A run that skipped nothing says nothing.
(cd "$scratch/build" && ctest -R '^passes$' --output-junit passed.xml >/dev/null 2>&1)
said=$("$source_dir/scripts/skipped-tests" "$scratch/build/passed.xml" "the run")
[ -z "$said" ] || fail "for a run that skipped nothing, skipped-tests said: $said"
echo "PASS"
