#!/usr/bin/env bash
# scripts/check-door over objects of its own, compiled here: a build whose calls are all
# allowed passes, and each way of reaching a file outside the door is planted in turn and must
# fail it, naming the object and the call.
#   check_door_test.sh SOURCE-DIR C++-COMPILER
set -u
source_dir=$(realpath "$1")
compiler=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bookshop-check-door-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Compiles `source` into the object `object` of the build `build`, with `flags`.
compile() {
    local build=$1 object=$2 source=$3 flags=${4:--O1}
    mkdir -p "$(dirname "$build/$object")"
    printf '%s\n' "$source" >"$scratch/source.cpp"
    # shellcheck disable=SC2086
    "$compiler" -std=c++20 $flags -c "$scratch/source.cpp" -o "$build/$object" ||
        fail "cannot compile the object $object"
}

# A build whose every call is allowed: the door's own raw calls, the project's calls of the
# door, messages, the C++ library, and a library allowed in the one object that needs it.
make_build() {
    local build=$1
    compile "$build" records/CMakeFiles/r.dir/file_system.cpp.o '#include <unistd.h>
namespace bookshop {
long door_read(int fd) { char byte; return ::read(fd, &byte, 1) + ::lseek(fd, 0, SEEK_SET); }
}'
    compile "$build" app/CMakeFiles/a.dir/main.cpp.o '#include <cstdio>
#include <cstring>
#include <string>
namespace bookshop { long door_read(int fd); }
int main(int argc, char** argv) {
    const std::string name(argv[0]);
    std::fprintf(stderr, "%zu\n", std::strlen(argv[0]) + name.size());
    return static_cast<int>(bookshop::door_read(argc));
}'
    compile "$build" screen/drawing/CMakeFiles/d.dir/font_files_linux.cpp.o \
        'extern "C" void* gzopen(const char*, const char*);
void* font(const char* path) { return gzopen(path, "rb"); }'
}

# The sources the check searches for assembly: one harmless file.
sources=$scratch/sources
mkdir -p "$sources/screen"
printf 'int plain() { return 0; }\n' >"$sources/screen/plain.cpp"

build=$scratch/clean
make_build "$build"
said=$("$source_dir/scripts/check-door" "$build" "$sources" 2>&1) ||
    fail "the allowed build fails the check: $said"

# The object planted, its source, the flags it is compiled with, and a part of what the check
# must say.
cases=(
    'records/CMakeFiles/r.dir/stock_file.cpp.o|#include <unistd.h>
long seek(int fd) { return ::lseek(fd, 0, SEEK_END); }|-O1|
records/CMakeFiles/r.dir/stock_file.cpp.o uses lseek outside the door'
    'records/CMakeFiles/r.dir/stock_file.cpp.o|#include <sys/syscall.h>
#include <unistd.h>
long sync(int fd) { return ::syscall(SYS_fsync, fd); }|-O1|
stock_file.cpp.o uses syscall outside the door'
    'stock_tool/CMakeFiles/t.dir/output.cpp.o|#include <unistd.h>
off_t (*volatile seek)(int, off_t, int) = ::lseek;
long ahead(int fd) { return seek(fd, 1, SEEK_CUR); }|-O1|
output.cpp.o uses lseek outside the door'
    'screen/picture/CMakeFiles/p.dir/capture.cpp.o|#include <dlfcn.h>
void* by_name() { return dlsym(RTLD_DEFAULT, "lseek"); }|-O1|
capture.cpp.o uses dlsym outside the door'
    'app/CMakeFiles/a.dir/buy.cpp.o|#include <unistd.h>
long take(int fd, unsigned long size) {
    char buffer[8];
    return ::read(fd, buffer, size);
}|-O2 -D_FORTIFY_SOURCE=2|
buy.cpp.o uses read outside the door'
    'screen/trace/CMakeFiles/t.dir/trace.cpp.o|#include <cstdio>
void trace() { std::fclose(std::fopen("trace", "w")); }|-O1|
trace.cpp.o uses fopen outside the door'
    'app/CMakeFiles/a.dir/modify.cpp.o|#include <sys/stat.h>
unsigned mask() { return ::umask(022); }|-O1|
modify.cpp.o uses umask outside the door'
    'app/CMakeFiles/a.dir/show.cpp.o|#include <fstream>
void save() { std::ofstream out("x"); out << 1; }|-O1|
show.cpp.o uses std::basic_ofstream'
    'screen/picture/CMakeFiles/p.dir/capture.cpp.o|#include <filesystem>
bool gone() { return std::filesystem::remove("x"); }|-O1|
capture.cpp.o uses std::filesystem::remove'
    'app/CMakeFiles/a.dir/menu.cpp.o|extern "C" void* gzopen(const char*, const char*);
void* font(const char* path) { return gzopen(path, "rb"); }|-O1|
menu.cpp.o uses gzopen outside the door'
)
for row in "${cases[@]}"; do
    IFS='|' read -r -d '' object source flags expected <<<"$row"
    expected=${expected#$'\n'}
    expected=${expected%$'\n'}
    build=$(mktemp -d "$scratch/build-XXXXXX")
    make_build "$build"
    compile "$build" "$object" "$source" "$flags"
    said=$("$source_dir/scripts/check-door" "$build" "$sources" 2>&1) &&
        fail "planted in $object, this passed the check: $source"
    [[ $said == *"$expected"* ]] ||
        fail "planted in $object, the check said \"$said\", not \"$expected\""
done

# A system call written in assembly leaves no symbol: the sources are searched for it.
cat >"$sources/screen/raw.cpp" <<'END'
long sync(long fd) {
    long result;
    asm volatile("syscall" : "=a"(result) : "0"(74L), "D"(fd));
    return result;
}
END
said=$("$source_dir/scripts/check-door" "$scratch/clean" "$sources" 2>&1) &&
    fail "assembly in screen/raw.cpp passed the check"
[[ $said == *"screen/raw.cpp"*"assembly outside the door"* ]] ||
    fail "for assembly, the check said \"$said\""

# Nothing built: the check cannot work, and says so.
said=$("$source_dir/scripts/check-door" "$scratch/nothing" "$sources" 2>&1)
[ $? -eq 2 ] || fail "an empty build did not end with status 2: $said"
echo "PASS"
