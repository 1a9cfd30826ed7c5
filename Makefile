# The two commands of the README:
#   make run    install what is missing, build, and start the viewer on a demo installation
#   make test   install what is missing, check the layout of every source file against
#               .clang-format, build, and run the whole suite, then again under the address
#               and undefined-behaviour sanitizers
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: all deps deps-test build run test test-default test-asan fuzz-smoke format-check format \
        bench package clean

all: build

# Building and running need only the first set of packages; the test targets add the test,
# sanitizer, fuzzing and packaging tools.
deps:
	@scripts/install-deps.sh

deps-test:
	@scripts/install-deps.sh --test

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	scripts/run-viewer.sh build/default

test-default: deps-test
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan: deps-test
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz-smoke: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz-smoke.sh build/fuzz

format-check: deps-test
	scripts/check-format.sh

format: deps-test
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

test: format-check test-default fuzz-smoke test-asan

# The benchmark programs need Google Benchmark, one of the test packages.
bench: deps-test
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	scripts/run-benchmarks.sh build/default

# A Debian package of the viewer and the command-line program (build/default/*.deb).
package: build
	cd build/default && cpack -G DEB

clean:
	rm -rf build
