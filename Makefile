# The two commands of the README: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)
# Where `make install` puts the program; DESTDIR, when set, is put in front of it.
PREFIX ?= /usr/local

.PHONY: run test deps build-release build-debug sanitize bench clean install uninstall

deps:
	@scripts/install-deps

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

run: build-release
	./build/release/trazolin $(ARGS)

test: build-debug
	ctest --preset debug

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

bench:
	@scripts/install-deps --bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	./build/bench/bench/trazolin_bench

# The program, its manual page, desktop entry and icon; the files installed are listed in
# build/release/install_manifest.txt, which `make uninstall` reads.
install: build-release
	cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	cmake -DMANIFEST=build/release/install_manifest.txt -P cmake/uninstall.cmake

clean:
	rm -rf build
