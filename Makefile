# Entry points for people and CI. `make test` is what CI runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The fuzz targets build with clang and libFuzzer in a tree of their own;
# `make test` builds only them (and what they link) there and runs each for
# FUZZ_SECONDS over its seed files.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
# The language monitor's threads (polling, watchers, the spooler's port
# threads) run its tests once more under ThreadSanitizer, built alone in a
# tree of their own.
TSAN_DIR ?= build-tsan

# `make print FILE=doc.pdf` prints a PDF through the driver into doc.prn in
# the current folder (the project's sample PDF into sample.prn without FILE);
# OPTIONS passes options on (`make print OPTIONS="--paper letter --nup 2"`).
FILE ?=
OPTIONS ?=
PDFPRINT = $(BUILD_DIR)/tools/pdfprint/pdfprint
PRINT_INPUT = $(if $(FILE),$(FILE),$(BUILD_DIR)/tools/pdfprint/sample.pdf)

.PHONY: all deps configure build test clean fuzz-configure fuzz-build fuzz tsan print

all: build


deps:
	@./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_CI=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

fuzz-configure: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVORN_FUZZ=ON -DVORN_FUZZ_SECONDS=$(FUZZ_SECONDS)

fuzz-build: fuzz-configure
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	cd $(FUZZ_DIR) && ctest -L fuzz --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_CI=ON -DVORN_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target langmon_tests jobmon stwatch
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest -L langmon --output-on-failure -j $(JOBS) --timeout 300

test: build fuzz-build tsan
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300
	cd $(FUZZ_DIR) && ctest -L fuzz --output-on-failure -j $(JOBS) --timeout 300

print: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target pdfprint
	$(PDFPRINT) $(OPTIONS) "$(PRINT_INPUT)"

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)
