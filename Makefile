# Two commands do everything on a fresh Debian machine:
#   make demo   build, then run the tool on the bundled sample archive
#   make test   build, then run every test
PREFIX ?= /usr/local
BUILD  ?= build
DEMO   := $(BUILD)/demo

.PHONY: all build deps demo test install clean

all: build

deps:
	@scripts/ensure-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

demo: build
	@scripts/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $$(nproc)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
