# The two commands of the README:
#   make run    install what is missing, build, and start the viewer on a demo installation
#   make test   install what is missing, check the layout of every source file against
#               .clang-format, build, and run the whole suite, then again under the address
#               and undefined-behaviour sanitizers
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: all deps build run test test-default test-asan fuzz-smoke format-check format bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	scripts/run-viewer.sh build/default

test-default: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz-smoke: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz-smoke.sh build/fuzz

format-check: deps
	scripts/check-format.sh

format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

test: format-check test-default fuzz-smoke test-asan

bench: build
	scripts/run-benchmarks.sh build/default

clean:
	rm -rf build
