# SPDX-License-Identifier: AGPL-3.0-or-later
# folioshift: the two commands of the README, and a few helpers.
#   make run        install what is missing, build, open folio on the sample (FILE=... opens another)
#   make test       install what is missing, build, run the tests
#   make test-asan  the same in build-asan, under AddressSanitizer and UndefinedBehaviorSanitizer
#   make fuzz-ci    build the libFuzzer target with clang (build-fuzz) and run it on the seeds
#   make install    install into PREFIX (default /usr/local; DESTDIR works too)
#   make deb        build the Debian package into build-deb/
#   make screenshots the README's pictures, taken from the build under Xvfb (docs/images)
#   make bench      the benchmarks (bench/README.md); make bench-peers only folio run against its peers

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FILE ?= tests/data/sample.pdf
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DEB_BUILD_DIR ?= build-deb

PACKAGES := cmake g++ make pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev \
	libcurl4-openssl-dev libmupdf-dev libopenjp2-7-dev libjbig2dec0-dev libgumbo-dev libmujs-dev \
	libjpeg-dev libharfbuzz-dev libfreetype-dev xvfb xauth qpdf poppler-utils strace \
	desktop-file-utils appstream lintian dpkg-dev file man-db qttranslations5-l10n \
	fonts-wqy-microhei

ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
# About three minutes on one core (150 to 170 inputs a second here, tests/fuzz/README.md).
FUZZ_RUNS ?= 30000
FUZZ_SEED ?= 1
# The destination parser is cheap: a few seconds for these.
FUZZ_INSERT_RUNS ?= 200000
FUZZ_FLAGS ?=
# The range text of the delete dialog: about 30 s at 7,000 inputs a second.
FUZZ_RANGE_RUNS ?= 200000
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all deps configure build test test-asan fuzz-ci run bench bench-peers install deb clean \
	screenshots

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
		if [ "$$(id -u)" = 0 ]; then \
			echo "Installing: $$missing"; \
			apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
		else \
			echo "Missing packages. Install them with:"; \
			echo "  sudo apt-get install $$missing"; \
			exit 1; \
		fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

screenshots:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) r-doc-pdf"
	@$(MAKE) --no-print-directory build
	@sh tools/render-screenshots.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# One build folder for both sanitizers; the tests set their own ASAN, LSAN and UBSAN options
# (a UBSan finding stops its test).
test-asan:
	@$(MAKE) --no-print-directory test BUILD_DIR=$(ASAN_BUILD_DIR) \
		CMAKE_FLAGS="$(CMAKE_FLAGS) -DFOLIO_SANITIZE=address,undefined"

# The libFuzzer target over open, the page commands and both saves, for a fixed number of runs
# from a fixed seed, on the repository's PDFs, ../shared/corpus/broken when it is there and
# encrypted files of every kind made here with qpdf. A crash, hang or sanitizer finding fails;
# the input lands in $(FUZZ_BUILD_DIR)/fuzz-findings/. Leaks are left to make test-asan, over
# the same damaged files with full stacks: MuPDF 1.21 leaks when it repairs some damaged files,
# and only full stacks (several times slower here) tell its leaks from ours.
fuzz-ci:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	@cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIO_FUZZ=ON -DFOLIO_BUILD_TESTS=OFF \
		-DFOLIO_SANITIZE=address,undefined,fuzzer-no-link >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_pdfdocument fuzz_deleterange \
		fuzz_insertpages mkpdf
	@tests/fuzz/make-seeds.sh $(FUZZ_BUILD_DIR)/fuzz-seeds $(FUZZ_BUILD_DIR)/bin/mkpdf
	@mkdir -p $(FUZZ_BUILD_DIR)/fuzz-corpus $(FUZZ_BUILD_DIR)/fuzz-findings
	ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(FUZZ_BUILD_DIR)/bin/fuzz_pdfdocument -runs=$(FUZZ_RUNS) -seed=$(FUZZ_SEED) \
		-max_len=65536 -timeout=20 -print_final_stats=1 -detect_leaks=0 \
		-artifact_prefix=$(FUZZ_BUILD_DIR)/fuzz-findings/ $(FUZZ_FLAGS) \
		$(FUZZ_BUILD_DIR)/fuzz-corpus $(FUZZ_BUILD_DIR)/fuzz-seeds
	@mkdir -p $(FUZZ_BUILD_DIR)/fuzz-range-corpus
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(FUZZ_BUILD_DIR)/bin/fuzz_deleterange -runs=$(FUZZ_RANGE_RUNS) -seed=$(FUZZ_SEED) \
		-max_len=40000 -len_control=0 -timeout=5 -print_final_stats=1 -detect_leaks=0 \
		-artifact_prefix=$(FUZZ_BUILD_DIR)/fuzz-findings/ $(FUZZ_BUILD_DIR)/fuzz-range-corpus \
		tests/fuzz/deleterange-seeds
	@mkdir -p $(FUZZ_BUILD_DIR)/fuzz-insert-corpus
	ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(FUZZ_BUILD_DIR)/bin/fuzz_insertpages -runs=$(FUZZ_INSERT_RUNS) -seed=$(FUZZ_SEED) \
		-max_len=4096 -timeout=5 -print_final_stats=1 -detect_leaks=0 \
		-artifact_prefix=$(FUZZ_BUILD_DIR)/fuzz-findings/ $(FUZZ_FLAGS) \
		$(FUZZ_BUILD_DIR)/fuzz-insert-corpus

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		$(BUILD_DIR)/bin/folio "$(FILE)"; \
	else \
		echo "No display: running a headless tour of the commands instead."; \
		tools/tour.sh "$(BUILD_DIR)/bin/folio" "$(FILE)"; \
	fi

# The benchmarks also run mutool, pdftk, gs, and GNU time for peak memory; bench/peers.py joins
# the manuals of the Debian documentation packages into its real files.
BENCH_PACKAGES := mupdf-tools pdftk-java ghostscript time python3 r-doc-pdf octave-doc libtasn1-doc

bench:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(BENCH_PACKAGES)"
	@$(MAKE) --no-print-directory build
	@# One job: the benchmarks must not run at the same time (build already built them).
	@cmake --build $(BUILD_DIR) --target bench -j 1
	@$(MAKE) --no-print-directory bench-peers
	@echo "Benchmarks: see bench/README.md"

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The package is built from a build of its own, without tests, installed under /usr.
deb:
	@$(MAKE) --no-print-directory build BUILD_DIR=$(DEB_BUILD_DIR) BUILD_TYPE=RelWithDebInfo \
		CMAKE_FLAGS="$(CMAKE_FLAGS) -DFOLIO_BUILD_TESTS=OFF"
	cd $(DEB_BUILD_DIR) && cpack -G DEB
	@ls $(DEB_BUILD_DIR)/folioshift_*.deb
# folio run and its peers as users run them (BENCH_HUGE=1 adds 1,000,000 pages; BENCH_ROUNDS,
# BENCH_TIMEOUT, BENCH_ONLY, BENCH_TOOLS, BENCH_COMMANDS: see bench/peers.py --help). Tables to the terminal and
# to $(BUILD_DIR)/bench-peers.md and bench/README.md.
bench-peers:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(BENCH_PACKAGES)"
	@$(MAKE) --no-print-directory build
	python3 bench/peers.py --build $(BUILD_DIR) --readme > $(BUILD_DIR)/bench-peers.md
	@cat $(BUILD_DIR)/bench-peers.md

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR) $(DEB_BUILD_DIR)
