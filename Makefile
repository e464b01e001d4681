# make: build; make run: build and start the program; make test: build, lint and run every test;
# make lint: the format, layer and clang-tidy checks alone; make format: format the tree;
# make install / uninstall (PREFIX, DESTDIR); make package: the Debian package (.deb);
# make source-package: its source package. make web: the browser build; make run-web: serve it
# on 127.0.0.1. make power-cut-test: the power-cut tests on real file systems, every state.
# make fresh-test: README's set-up, make test included, on a minimal Debian 12 and 13
# (scripts/fresh-system; make test runs the shorter part of it).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build run test power-cut-test lint deps format web run-web install uninstall package \
	source-package fresh-test

all: build

# Each task installs what it needs and builds what it needs (scripts/install-deps has the sets):
# make and make run the two programs alone; make test everything. The parts a task does not
# name are built where their tools are installed (AUTO), and stay in the build directory's
# cache as the last task set them.
DEPS_SETS = run
BUILD_TARGETS = --target bookshop bookshop-stock
PART_SETTINGS =
EVERY_PART = -DBOOKSHOP_TESTS=ON -DBOOKSHOP_BENCHMARKS=ON -DBOOKSHOP_MANUAL=ON
test power-cut-test lint: DEPS_SETS = test
test power-cut-test lint: BUILD_TARGETS =
test power-cut-test lint: PART_SETTINGS = $(EVERY_PART)
install: DEPS_SETS = package
install: BUILD_TARGETS =
install: PART_SETTINGS = -DBOOKSHOP_MANUAL=ON
web run-web: DEPS_SETS = web
web run-web: BUILD_TARGETS = --target bookshop-prepare-fonts make_icon bookshop-write-pc-keys

deps:
	@scripts/install-deps $(DEPS_SETS)

# make test (and so CI) builds with warnings as errors. make, make install and a packager's own
# cmake leave them warnings, so that a newer compiler's new warning never stops a build. The
# setting stays in the build directory's cache until it is given again.
WERROR_SETTING =
test: WERROR_SETTING = -DBOOKSHOP_WERROR=ON

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_SETTING) $(PART_SETTINGS)
	cmake --build build -j $(JOBS) $(BUILD_TARGETS)

# The program's own ends are a normal end: 0, and 1 after Exit or Show all's "no".
PROGRAM = ./build/bookshop
run: build
	@status=0; $(PROGRAM) || status=$$?; \
	if [ $$status -gt 1 ]; then echo "make run: bookshop ended with status $$status" >&2; exit $$status; fi

# The lint first (scripts/lint), then the tests twice: the plain build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (without the benchmarks, which no test runs
# and the plain build has compiled). The plain run also tests the browser build
# in Chromium, with the npm packages of tests/web (none of them downloads a browser).
test: build web tests/web/node_modules
	scripts/lint build $(JOBS)
	$(call run_tests,build)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBOOKSHOP_SANITIZE=ON $(WERROR_SETTING) \
		$(EVERY_PART) -DBOOKSHOP_BENCHMARKS=OFF
	cmake --build build-sanitize -j $(JOBS)
	$(call run_tests,build-sanitize)

# CTest in build directory $(1), then how many tests it skipped and why (scripts/skipped-tests),
# whether or not they all passed; CTest's status is the run's.
run_tests = cd $(1) || exit; status=0; JOBS=$(JOBS) ctest --output-on-failure -j $(JOBS) \
	--output-junit Testing/results.xml || status=$$?; \
	../scripts/skipped-tests Testing/results.xml "make test ($(1))"; exit $$status

# The power-cut tests on real file systems (tests/block_recorder/, as root where loop devices
# and FUSE exist) with every state each recording allows, where make test tries a bounded
# sample of them: some 21,000 states, about four minutes with 3 jobs.
power-cut-test: build
	cd build && BOOKSHOP_POWER_CUT_STATES=every ctest --output-on-failure -j $(JOBS) \
		-R 'BlockPowerCut|KilledSession'

# The browser build. Debian's emscripten ships its system libraries built: they are used as
# they are (read only, so no user writes there), which saves minutes of a fresh build. An
# Emscripten without them builds them into a cache inside build-web on the first run.
# NODE_PATH lets its tools find Debian's node modules under any node.
EM_SHIPPED_CACHE = /usr/share/emscripten/cache
EM_CACHE_SETTING = $(if $(wildcard $(EM_SHIPPED_CACHE)/sysroot/lib/wasm32-emscripten/libc.a),\
	EM_CACHE=$(EM_SHIPPED_CACHE) EM_FROZEN_CACHE=1,\
	EM_CACHE=$(CURDIR)/build-web/emscripten-cache EM_FROZEN_CACHE=)
WEB_ENV = $(EM_CACHE_SETTING) NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8642

web: build
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release $(WERROR_SETTING) \
		-DBOOKSHOP_PREPARE_FONTS=$(CURDIR)/build/bookshop-prepare-fonts \
		-DBOOKSHOP_MAKE_ICON=$(CURDIR)/build/desktop/make_icon \
		-DBOOKSHOP_WRITE_PC_KEYS=$(CURDIR)/build/bookshop-write-pc-keys
	$(WEB_ENV) cmake --build build-web -j $(JOBS)

run-web: web
	@echo "bookshop: open http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build-web/site

# --engine-strict: a package that does not take this node (Debian 12's is 18) stops the
# install rather than warning and running on an engine it was not made for.
tests/web/node_modules: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --engine-strict
	touch $@

# DESTDIR, when set, reaches the install and uninstall through the environment. The install
# records where it went (PREFIX and DESTDIR), every file it put there and every directory it
# made; uninstall removes those only when given the same PREFIX and DESTDIR, and never a file
# an installed package owns. Both use sudo when the place is not this user's to write.
install: build
	packaging/install install build $(PREFIX)

uninstall:
	packaging/install uninstall build $(PREFIX)

# The package is built by dpkg-buildpackage from a copy of this tree (its results go beside
# the copy), never from build/: build/bookshop_VERSION-1_ARCH.deb and
# bookshop-dbgsym_VERSION-1_ARCH.deb, with the .changes and .buildinfo that name them.
package:
	@scripts/install-deps package
	rm -rf build/package
	JOBS=$(JOBS) packaging/build-package --binary . build/package/bookshop
	mv build/package/*.deb build/package/*.changes build/package/*.buildinfo build/

# The source package: build/bookshop_VERSION.orig.tar.gz, the Debian tarball and the .dsc,
# with the source .changes and .buildinfo.
source-package:
	@scripts/install-deps package
	rm -rf build/package
	packaging/build-package --source . build/package/bookshop
	mv build/package/bookshop_*.orig.tar.* build/package/bookshop_*.debian.tar.* \
		build/package/bookshop_*.dsc build/package/*.changes build/package/*.buildinfo build/

lint: build
	scripts/lint build $(JOBS)

format:
	scripts/lint --format

# The longer run of the fresh systems: make run, make package and make test on each release.
fresh-test:
	@scripts/install-deps test
	JOBS=$(JOBS) scripts/fresh-system bookworm
	JOBS=$(JOBS) scripts/fresh-system trixie
