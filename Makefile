# Entry points for people and CI. `make test` is what CI runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test clean

all: build


deps:
	@./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_CI=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf $(BUILD_DIR)
