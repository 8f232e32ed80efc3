# The two set-up commands: `make run` and `make test` (see README.md).
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
SAMPLE     ?= samples/showcase
SNAPSHOTS  ?= $(BUILD)/snapshots
JOBS       ?= $(shell nproc)
# Extra configure arguments; CI uses them to build without debugging data.
CMAKE_ARGS ?=

.PHONY: all deps build run test fuzz-build fuzz bench format clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Compiles the sample and plays it: in a window when there is a display,
# otherwise on Qt's offscreen platform, saving each page shown as a PNG file.
run: build
	@$(BUILD)/bin/qvpack $(SAMPLE) -o $(BUILD)/showcase
	@$(BUILD)/bin/qvpack list $(BUILD)/showcase
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/showcase; \
	else \
		echo "no display: playing offscreen and saving the pages as PNG files"; \
		QT_QPA_PLATFORM=offscreen QV_SNAPSHOT_DIR=$(abspath $(SNAPSHOTS)) $(BUILD)/showcase; \
		echo "the pages are in $(abspath $(SNAPSHOTS))"; \
	fi

test: build fuzz-build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 120 --repeat until-pass:2 -j $(JOBS) -LE x11
	@scripts/x11-tests $(BUILD)
	@scripts/fuzz-smoke $(FUZZ_BUILD)

# The libFuzzer targets (clang, ASan and UBSan); `make fuzz` runs them.
fuzz-build: deps
	@CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -G Ninja -DQV_FUZZ=ON -DQV_UI=OFF \
		-DQV_TESTS=OFF -DQV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

FUZZ_SECONDS ?= 600
fuzz: fuzz-build
	@scripts/fuzz-run $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do $$b; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
