# The two commands of the README: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)
# Where `make install` puts the program; DESTDIR, when set, is put in front of it.
PREFIX ?= /usr/local

.PHONY: run test deps run-deps web-deps build-release build-debug sanitize bench clean install uninstall web serve \
	web-driver deb

# Everything the build and the tests need; run-deps only what building and running need.
deps:
	@scripts/install-deps

run-deps:
	@scripts/install-deps --run

# The program alone, without the tests.
build-release: run-deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

run: build-release
	./build/release/trazolin $(ARGS)

# The tests include the page's, in Debian's Chromium: they need the browser's tools before the
# build is configured (the debug build holds the browser tests), then the page and its driver.
test: web-deps build-debug web web-driver
	ctest --preset debug

web-deps:
	@scripts/install-deps --web

# The page, in build/web/: index.html, trazolin.js, trazolin.wasm and the few files beside them.
web:
	@scripts/install-deps --web
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# Serves build/web/ on 127.0.0.1 (PORT, default 8000); the server prints the address.
PORT ?= 8000
serve: web
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory build/web

# The browser tests' driver (playwright-core), as its lock file pins it.
web-driver: tests/end_to_end/web/node_modules/.package-lock.json
tests/end_to_end/web/node_modules/.package-lock.json: tests/end_to_end/web/package-lock.json
	@scripts/install-deps --web
	cd tests/end_to_end/web && npm ci --no-audit --no-fund

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

bench:
	@scripts/install-deps --bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	./build/bench/bench/trazolin_bench

# XScreenSaver's settings program reads its hacks' settings files from this folder only, so an
# install into /usr/local puts the program's there too; any other prefix keeps it under itself.
SAVER_CONFIG_DIR ?= $(if $(filter /usr /usr/local,$(PREFIX)),/usr/share/xscreensaver/config,$(PREFIX)/share/xscreensaver/config)

# The program, its manual page, desktop entry, icons, metainfo and saver settings; the files
# installed are listed in build/release/install_manifest.txt, which `make uninstall` reads.
install: build-release
	TRAZOLIN_SAVER_CONFIG_DIR="$(SAVER_CONFIG_DIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	cmake -DMANIFEST=build/release/install_manifest.txt -P cmake/uninstall.cmake

# The Debian package and its source package, made by Debian's tools (dpkg-buildpackage,
# debhelper) with the flags of dpkg-buildflags, from a copy of this tree in build/deb/, where
# the .deb lands; lintian checks both, and fails on any error or warning.
deb:
	@scripts/install-deps --deb
	rm -rf build/deb
	mkdir -p build/deb/trazolin
	tar --exclude=./build --exclude-vcs --exclude=node_modules --exclude=__pycache__ --exclude='*.swp' -cf - . | \
	  tar -xf - -C build/deb/trazolin
	cd build/deb/trazolin && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -us -uc
	lintian --fail-on error,warning --info --display-info --pedantic build/deb/*.changes

clean:
	rm -rf build
