# The two set-up commands are `make run` and `make test`; the rest are tools
# for developers (screenshots, benchmarks).
JOBS        ?= $(shell nproc)
TEST_BUILD  := build/test
RUN_BUILD   := build/release
BENCH_BUILD := build/bench
CMAKE_FLAGS := -G Ninja -Wno-dev
# Tests work in real folders outside /tmp and /var (treated as protected by the
# engines). As root the area sits under /home so that the unprivileged child
# of the permission tests can reach it (root's own home is closed to others).
TEST_ROOT   ?= $(shell if [ "$$(id -u)" = 0 ]; then echo /home/quenfold-test-area-root; else echo "$$HOME/quenfold-test-area"; fi)

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: run test deps screenshots bench

deps:
	@scripts/install-deps

run: deps
	@cmake -S . -B $(RUN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF >/dev/null
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target quenfold
	$(RUN_BUILD)/quenfold

test: deps
	@cmake -S . -B $(TEST_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
		-DVELMORA_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	@rm -rf "$(TEST_ROOT)" && mkdir -p "$(TEST_ROOT)" && chmod 0755 "$(TEST_ROOT)"
	QUENFOLD_TEST_ROOT="$(TEST_ROOT)" QUENFOLD_SOURCE_DIR="$(CURDIR)" QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(TEST_BUILD) -j $(JOBS) --output-on-failure --timeout 300

screenshots: deps
	@cmake -S . -B $(RUN_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF >/dev/null
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target screenshots
	@rm -rf build/screenshots && mkdir -p build/screenshots
	QT_QPA_PLATFORM=offscreen $(RUN_BUILD)/screenshots build/screenshots/en en
	QT_QPA_PLATFORM=offscreen $(RUN_BUILD)/screenshots build/screenshots/bg bg

bench: deps
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
