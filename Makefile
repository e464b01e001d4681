# make: build; make run: build and start the program; make test: build and run every test;
# make install / uninstall (PREFIX, DESTDIR); make package: the Debian package.
# make web: the browser build; make run-web: serve it on 127.0.0.1.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build run test deps format web run-web install uninstall package

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

run: build
	./build/bookshop

# The tests run twice: the plain build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. The plain run also tests the browser build in Chromium, with
# the npm packages of tests/web (none of them downloads a browser).
test: build web tests/web/node_modules
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBOOKSHOP_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# The browser build. Emscripten's system libraries are built into a cache inside build-web
# on the first run; NODE_PATH lets its tools find Debian's node modules under any node.
WEB_ENV = EM_CACHE=$(CURDIR)/build-web/emscripten-cache EM_FROZEN_CACHE= NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8642

web: build
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
		-DBOOKSHOP_PREPARE_FONTS=$(CURDIR)/build/bookshop-prepare-fonts
	$(WEB_ENV) cmake --build build-web -j $(JOBS)

run-web: web
	@echo "bookshop: open http://127.0.0.1:$(WEB_PORT)/bookshop.html (Ctrl+C stops the server)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build-web

tests/web/node_modules: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --ignore-scripts --no-audit --no-fund
	touch $@

# DESTDIR, when set, reaches the install and uninstall through the environment. The manifest
# lists every file installed and the record every directory made (both without DESTDIR):
# uninstall removes those under the DESTDIR it is given, which is the install's. Both use
# sudo when the place is not this user's to write.
install: build
	packaging/install install build $(PREFIX)

uninstall:
	packaging/install uninstall build

package: build
	cd build && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
