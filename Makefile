# make: build; make run: build and start the program; make test: build and run every test;
# make install / uninstall (PREFIX, DESTDIR); make package: the Debian package.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build run test deps format install uninstall package

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	./build/bookshop

# The tests run twice: the plain build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBOOKSHOP_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# DESTDIR, when set, reaches cmake and the uninstall script through the environment. The
# manifest lists every file installed (without DESTDIR): uninstall removes those under the
# DESTDIR it is given, which is the install's.
install: build
	cmake --install build --prefix $(PREFIX)

uninstall:
	cmake -DMANIFEST=build/install_manifest.txt -P packaging/uninstall.cmake

package: build
	cd build && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
