# Two commands do everything on a fresh Debian machine:
#   make demo   build, then run the tool on the bundled sample archive
#   make test   build, then run every test
PREFIX ?= /usr/local
BUILD  ?= build
# Extra CMake settings for a new build folder, e.g. -DBUOYSPEC_WERROR=ON (CI).
CMAKE_FLAGS ?=
DEMO   := $(BUILD)/demo

.PHONY: all build deps demo test test-sanitize bench fuzz install clean

all: build

deps:
	@scripts/ensure-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

demo: build
	@scripts/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $$(nproc)

# The whole test suite again, built with the address and undefined-behaviour
# sanitizers (CI runs it after `make test`).
test-sanitize: deps
	@scripts/test-sanitize.sh

# Whole-run and micro benchmarks (see bench/README.md).
bench: build
	@scripts/bench.sh $(BUILD)

# A fuzzing campaign with libFuzzer (needs clang): FUZZ_SECONDS=600 make fuzz
fuzz: deps
	@scripts/fuzz.sh

# The programs, their manual pages and their bash completions under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
