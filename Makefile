# Entry points for people and CI. `make test` is what CI runs.
#
# Four build folders, each configured once:
#   build/          the checked build: warnings as errors, address and
#                   undefined-behaviour sanitizers; every test runs here.
#   build-fuzz/     the fuzz targets, with clang and libFuzzer (and the same
#                   sanitizers); only they and what they link are built.
#   build-release/  optimised, without sanitizers: the print command and the
#                   benchmarks; only what they need is built.
#   build-tsan/     the language monitor's tests under ThreadSanitizer (its
#                   polling, watcher and port threads); only they are built.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
RELEASE_DIR ?= build-release
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)

# The whole fuzz run takes about FUZZ_BUDGET seconds: each target gets its
# shares of FUZZ_BUDGET x JOBS core-seconds over its seed files and new
# inputs (one share each; more for the targets whose inputs each do a whole
# device context's or store's work, vorn_fuzz_share in their folder's build
# file), and stops sooner once it has run FUZZ_RUNS inputs. FUZZ_SECONDS
# gives every target that many seconds instead (`make fuzz FUZZ_SECONDS=600`).
# The fuzz tree also builds the print command, and the fuzz run prints the
# sample through its three roads under clang's sanitizers (tests
# sanitized.pdfprint.*), whose undefined-behaviour check sees calls through
# a pointer of another function type; FUZZ_COMMAND=OFF leaves them out.
FUZZ_COMMAND ?= ON
FUZZ_BUDGET ?= 120
FUZZ_RUNS ?= 500000
FUZZ_SECONDS ?=

# `make print FILE=doc.pdf` prints a PDF through the driver into doc.prn in
# the current folder (the project's sample PDF into sample.prn without FILE);
# OPTIONS passes options on (`make print OPTIONS="--paper letter --nup 2"`).
FILE ?=
OPTIONS ?=
PDFPRINT = $(RELEASE_DIR)/tools/pdfprint/pdfprint
PRINT_INPUT = $(if $(FILE),$(FILE),$(RELEASE_DIR)/tools/pdfprint/sample.pdf)

.PHONY: all deps deps-print configure build check test clean fuzz-configure fuzz-build fuzz \
        fuzz-run release-configure tsan tsan-build tsan-run print bench sheets

all: build

# The Debian packages: `deps-print` what the optimised build and a print
# need, `deps` those and what the tests, fuzz targets and benchmarks need
# besides (scripts/install-deps names both sets).
deps:
	@./scripts/install-deps test

deps-print:
	@./scripts/install-deps print

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_CI=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the tests of an already built tree: each ctest is one test suite of
# a test program, its tests in one process (docs/testing.md).
# The time-out only ends a suite that hangs: a loaded machine (many tests at
# once, other work beside) takes several times longer over the heaviest
# rendering tests, and that must not fail them.
check:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 1500

fuzz-configure: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVORN_FUZZ=ON -DVORN_FUZZ_BUDGET=$(FUZZ_BUDGET) -DVORN_FUZZ_JOBS=$(JOBS) \
	  -DVORN_FUZZ_RUNS=$(FUZZ_RUNS) -DVORN_FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  -DVORN_FUZZ_COMMAND=$(FUZZ_COMMAND)

fuzz-build: fuzz-configure
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

# Runs the fuzz targets of an already built fuzz tree (each fuzz test
# ends by its own time; the time-out, as check's, only ends a hang).
fuzz-run:
	cd $(FUZZ_DIR) && ctest -L fuzz --output-on-failure -j $(JOBS) --timeout 1500

fuzz: fuzz-build
	$(MAKE) fuzz-run

# The language monitor's tests once more, under ThreadSanitizer: data races
# and the order its locks are taken in.
tsan-build: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_CI=ON -DVORN_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target langmon_tests jobmon stwatch

# Runs the language monitor's tests of an already built TSan tree.
tsan-run:
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest -L langmon --output-on-failure -j $(JOBS) --timeout 1500

tsan: tsan-build
	$(MAKE) tsan-run

# `make test` runs CI's phases one after the other and ends with what each
# cost, in wall seconds and in CPU seconds (user + system over all jobs),
# also when one failed; PHASE_LOG keeps the figures. The fuzz and TSan
# builds count their trees' configure steps. Packages are installed once (-o).
PHASE_LOG ?= $(BUILD_DIR)/phase-times.txt
TIMED = scripts/timed $(PHASE_LOG)
SUB_MAKE = $(MAKE) --no-print-directory -o deps

test:
	@rm -f $(PHASE_LOG)
	@status=0; \
	$(TIMED) install $(MAKE) --no-print-directory deps && \
	$(TIMED) configure $(SUB_MAKE) configure && \
	$(TIMED) checked-build $(SUB_MAKE) -o configure build && \
	$(TIMED) fuzz-build $(SUB_MAKE) fuzz-build && \
	$(TIMED) tests $(SUB_MAKE) check && \
	$(TIMED) fuzz-run $(SUB_MAKE) fuzz-run && \
	$(TIMED) tsan-build $(SUB_MAKE) tsan-build && \
	$(TIMED) tsan-run $(SUB_MAKE) tsan-run || status=$$?; \
	echo; echo "make test: phases"; scripts/timed --report $(PHASE_LOG); exit $$status

release-configure: deps-print
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

# The job's reader and checker comes with the command, to look at the job.
# The optimised tree is configured once: ninja runs CMake again by itself
# when a build file changes, so a print of an unchanged tree starts at once.
print: deps-print
	@[ -f $(RELEASE_DIR)/build.ninja ] || $(MAKE) --no-print-directory release-configure
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target pdfprint pxldump
	$(PDFPRINT) $(OPTIONS) "$(PRINT_INPUT)"

# `make bench` builds the optimised tree and runs the benchmarks one after
# the other, pinned to BENCH_CORES (kept free of builds): the graphics
# module's job and page benchmarks, then a one-page print's fixed cost
# against Ghostscript's (on the first of BENCH_CORES), the print command against
# Ghostscript in vector mode (on the default PDFs, then on text-heavy ones;
# CPU, size and closeness to the PDF) and in raster mode, and its peak memory over the page count,
# each printing ratios. A script that misses a
# goal says so; `make bench` runs them all and fails at the end when any
# did. BENCH_BEFORE=other/pdfprint measures another build of the command
# beside this one in the same run; PAGES, the pages printed of each PDF.
BENCH_CORES ?= 0,1
BENCH_BEFORE ?=
PAGES ?= 3
BENCH_ENV = BENCH_BUILD_DIR=$(RELEASE_DIR) BENCH_CORES=$(BENCH_CORES) BENCH_BEFORE=$(BENCH_BEFORE) \
            BENCH_PAGES=$(PAGES) JOBS=$(JOBS)

bench: deps
	@$(MAKE) --no-print-directory -o deps-print release-configure
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target pdfprint pcl_gfx_bench
	@failed=; \
	taskset -c $(BENCH_CORES) $(RELEASE_DIR)/pcl/gfx/pcl_gfx_bench \
	  --benchmark_filter='BM_Job|BM_StretchDIBitsPage|BM_MemcpyPage' || failed="pcl_gfx_bench"; \
	for script in fixed_cost vector_vs_gs text_vs_gs pdfprint_vs_gs pages_memory; do \
	  echo; echo "== $$script"; \
	  $(BENCH_ENV) tools/pdfprint/bench/$$script.sh || failed="$$failed $$script"; \
	done; \
	if [ -n "$$failed" ]; then echo; echo "make bench: goals missed (or failed) in:$$failed"; exit 1; fi

# `make sheets` draws into SHEETS_DIR (sheets/ by default), to look at:
# filled/ every page of both drivers' document and printer sheets of an
# installed M640xe and every dialog and sub-sheet their buttons open, as the
# drivers fill them, each a PNG with a .txt listing of its controls, and
# the installable options page after "Get Information" (installed-options/,
# a printer with and without the optional tray on each road); the
# templates alone in the other folders; the PostScript printer's sheets
# with what a user changes there in ps-core/.
SHEETS_DIR ?= sheets
SHEETSHOT = $(BUILD_DIR)/tools/sheetshot/sheetshot
# A walk with findings does not stop the drawing: its findings are shown
# (and kept in walk-findings.txt), the rest is drawn, and make fails at the
# end. The walks draw anew each time: a window no longer reached leaves no
# picture behind.
WALK_FINDINGS = $(SHEETS_DIR)/walk-findings.txt
sheets: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target pcl_ui_tests psui_tests
	@mkdir -p $(SHEETS_DIR) && rm -f $(WALK_FINDINGS) && rm -rf $(SHEETS_DIR)/filled
	@VORN_SHEETS_DIR=$(abspath $(SHEETS_DIR))/filled $(BUILD_DIR)/pcl/ui/pcl_ui_tests \
	  --gtest_filter='SheetWalkTest.*:SheetAnswersTest.TheBookletDialogsCount*:SheetOrdersTest.ABookletIsNotOffered*:DeviceFetchTest.TheOptionalTray*' > $(SHEETS_DIR)/walk-pcl.log 2>&1 || \
	  grep -v '^\[\|^$$\|^Note: ' $(SHEETS_DIR)/walk-pcl.log | tee -a $(WALK_FINDINGS)
	@VORN_SHEETS_DIR=$(abspath $(SHEETS_DIR))/filled $(BUILD_DIR)/ps/src/ui/psui_tests \
	  --gtest_filter='PsSheetWalkTest.*' > $(SHEETS_DIR)/walk-ps.log 2>&1 || \
	  grep -v '^\[\|^$$\|^Note: ' $(SHEETS_DIR)/walk-ps.log | tee -a $(WALK_FINDINGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sheetshot pxlres_rsrc psfuncs_rsrc
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 520 521 505 504 \
	  --sheet "M640xe Printing Preferences" -o $(SHEETS_DIR)/document
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 520 521 537 504 \
	  --sheet "M640xe Printing Preferences" -o $(SHEETS_DIR)/document-mono
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 501 503 \
	  --sheet "M640xe Properties" -o $(SHEETS_DIR)/device
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 3580 503 \
	  --sheet "M640xe Properties" -o $(SHEETS_DIR)/device-accounts
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 2590 2770 2440 \
	  --sheet "Paper Options" -o $(SHEETS_DIR)/paper-options
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 506 512 507 \
	  --sheet "Colour" -o $(SHEETS_DIR)/colour
	$(SHEETSHOT) $(BUILD_DIR)/modules/pxlres.rsrc 529 533 3340 3400 3377 929 930 509 3460 \
	  3490 513 514 3520 538 869 510 3706 525 -o $(SHEETS_DIR)/dialogs
	$(SHEETSHOT) $(BUILD_DIR)/modules/psfuncs.rsrc 10900 11300 12200 \
	  --sheet "M640xe PS Printing Preferences" -o $(SHEETS_DIR)/ps-document
	$(SHEETSHOT) $(BUILD_DIR)/modules/psfuncs.rsrc 10101 --sheet "M640xe PS Properties" -o $(SHEETS_DIR)/ps-device
	$(SHEETSHOT) $(BUILD_DIR)/modules/psfuncs.rsrc 10200 10300 10400 10500 10600 10700 11100 11101 11102 \
	  11200 11500 11800 11900 12300 12315 12316 12400 -o $(SHEETS_DIR)/ps-dialogs
	cmake --build $(BUILD_DIR) -j $(JOBS) --target psui_tests
	VORN_SHEETS_DIR=$(abspath $(SHEETS_DIR))/ps-core $(BUILD_DIR)/ps/src/ui/psui_tests \
	  --gtest_filter='CoreSheetTest.*' > /dev/null
	@if [ -s $(WALK_FINDINGS) ]; then \
	  echo "make sheets: the sheet walks have findings (above; in $(WALK_FINDINGS))"; exit 1; fi

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(RELEASE_DIR) $(TSAN_DIR)
