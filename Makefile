# Thin wrapper over CMake. `make run` and `make test` work on a fresh machine: both install
# what is missing first (tools/install-deps.sh), then configure and build.

RELEASE_DIR ?= build/release
TEST_DIR    ?= build/asan
JOBS        ?= $(shell nproc)
GENERATOR   := -G Ninja
ARGS        ?=

.PHONY: all deps build run test test-build bench format check-layering clean

all: build

deps:
	@bash tools/install-deps.sh

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOLT_TESTS=OFF

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	$(RELEASE_DIR)/runtime-src/mirbolt $(ARGS)

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DBOLT_SANITIZE=ON -DBOLT_BENCH=OFF

test-build: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

test: test-build
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@for b in $(RELEASE_DIR)/bench/bolt_bench_*; do echo "== $$b"; $$b; done

check-layering:
	python3 tools/check-layering.py

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
