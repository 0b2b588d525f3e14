# folioshift: the two commands of the README, and a few helpers.
#   make run    install what is missing, build, open folio on the sample (FILE=... opens another)
#   make test   install what is missing, build, run the tests

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FILE ?= tests/data/sample.pdf
CMAKE_FLAGS ?=

PACKAGES := cmake g++ make pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev \
	libcurl4-openssl-dev libmupdf-dev libopenjp2-7-dev libjbig2dec0-dev libgumbo-dev libmujs-dev \
	libjpeg-dev libharfbuzz-dev libfreetype-dev xvfb xauth qpdf poppler-utils

.PHONY: all deps configure build test run bench clean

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

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		$(BUILD_DIR)/bin/folio "$(FILE)"; \
	else \
		echo "No display: running a headless tour of the commands instead."; \
		tools/tour.sh "$(BUILD_DIR)/bin/folio" "$(FILE)"; \
	fi

# The document-engine benchmark also runs mutool, pdftk, gs, and GNU time for peak memory.
bench:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) mupdf-tools pdftk-java ghostscript time"
	@$(MAKE) --no-print-directory build
	@# One job: the benchmarks must not run at the same time (build already built them).
	@cmake --build $(BUILD_DIR) --target bench -j 1
	@echo "Benchmarks: see bench/README.md"

clean:
	rm -rf $(BUILD_DIR)
