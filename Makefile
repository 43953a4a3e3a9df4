# Thin wrapper over CMake. `make run` and `make test` work on a fresh machine: both install
# what is missing first (tools/install-deps.sh), then configure and build.

RELEASE_DIR ?= build/release
TEST_DIR    ?= build/asan
FUZZ_DIR    ?= build/fuzz
TSAN_DIR    ?= build/tsan
JOBS        ?= $(shell nproc)
GENERATOR   := -G Ninja
ARGS        ?=

.PHONY: all deps build run test test-build fuzz fuzz-build fuzz-script fuzz-scenes fuzz-physics tsan bench format check-layering clean

all: build

deps:
	@bash tools/install-deps.sh

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOLT_TESTS=OFF

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The demo's run taps its first tile once the grid shows (--tap tile0); a run of another bundle
# (--bundle=DIR in ARGS) gets no tap it did not ask for, and a --tap in ARGS comes after, so it wins.
DEMO_TAP = $(if $(findstring --bundle,$(ARGS)),,--tap tile0)

run: build
	$(RELEASE_DIR)/runtime-src/mirbolt $(DEMO_TAP) $(ARGS)

# The test tree is built with clang, like the fuzz tree: it compiles the sanitizer-instrumented
# engine and test programs in about half the time gcc takes (CI time), with the same
# AddressSanitizer and UBSan checks (float-to-integer overflow included). A tree configured before
# keeps its compiler; TEST_CC=gcc TEST_CXX=g++ on a new tree builds it with gcc.
TEST_CC     ?= clang
TEST_CXX    ?= clang++

$(TEST_DIR)/build.ninja:
	CC=$(TEST_CC) CXX=$(TEST_CXX) cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
		-DBOLT_SANITIZE=ON -DBOLT_BENCH=OFF

test-build: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

# The clang test tree builds the fuzzers too (CMakeLists.txt, BOLT_FUZZ_IN_TESTS): they run first,
# so that the unit suite's summary is the last line printed. Each replays its seed corpus and then a
# fixed number of inputs mutated from a fixed seed: one commit gives the same result on every
# machine (tools/check-fuzz-determinism.sh shows it). Where the fuzzers cannot be started at fixed
# addresses (a container that refuses setarch -R) they run all the same: tools/fixed-addresses.sh
# says so here once, where it is seen, rather than only in CTest's log; with
# FUZZ_REQUIRE_FIXED_ADDRESSES=1 (CI) it fails instead. CTest runs each
# test program's suites in groups, one process per group (cmake/BoltMacros.cmake); a failing group
# prints GoogleTest's own lines naming the failed tests. BOLT_TEST_GROUP_SIZE=1 in the environment
# gives every test a process of its own.
test: test-build
	@if [ -f $(TEST_DIR)/tests/fuzz/CTestTestfile.cmake ]; then bash tools/fixed-addresses.sh; fi
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) -L '^fuzz$$'
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 300 -LE '^fuzz$$'

# The readers' fuzzers in a tree of their own, every library instrumented at -O1: `make fuzz`
# explores a few seconds each from random seeds; long local runs take a fuzzer from
# build/fuzz/tests/fuzz/ with tools/run-fuzzer.sh --seconds 600, or run it with
# -max_total_time=600 NEW_FOLDER tests/fuzz/corpus/NAME: libFuzzer writes what it finds into its
# first folder, and the seed folders hold reviewed seeds only (tools/check-fuzz-seeds.sh).
$(FUZZ_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DBOLT_FUZZ=ON -DBOLT_TESTS=OFF -DBOLT_BENCH=OFF

fuzz-build: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)

# The script API's seeded random test on new seeds, for as long as asked (`make test` runs it on a
# fixed list): SCRIPT_SECONDS of runs, seeds from SCRIPT_SEED on (the clock's seconds by default).
# A failing batch of seeds is kept with its call log in build/asan/script_api_fuzz/faults/.
SCRIPT_SECONDS ?= 600
SCRIPT_SEED    ?= $(shell date +%s)
SCRIPT_CALLS   ?= 3000

fuzz-script: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target bolt_lua_test_host
	bash tests/scripting/script_api/run-script-api.sh $(TEST_DIR)/tests/scripting/bolt_lua_test_host \
		$(TEST_DIR)/script_api_fuzz --seconds $(SCRIPT_SECONDS) --first-seed $(SCRIPT_SEED) --calls $(SCRIPT_CALLS)

# The random model of scene changes on new seeds, for as long as asked (`make test` runs it on a fixed
# list): SCENES_SECONDS of runs, seeds from SCENES_SEED on (the clock's seconds by default), each
# seed SCENES_FRAMES frames long. A failing batch of seeds is kept with the steps that led to the
# failure in build/asan/scene_model_fuzz/faults/.
SCENES_SECONDS ?= 600
SCENES_SEED    ?= $(shell date +%s)
SCENES_FRAMES  ?= 400

fuzz-scenes: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target bolt_lua_test_host
	bash tests/scripting/scene_model/run-scene-model.sh $(TEST_DIR)/tests/scripting/bolt_lua_test_host \
		$(TEST_DIR)/scene_model_fuzz --seconds $(SCENES_SECONDS) --first-seed $(SCENES_SEED) --frames $(SCENES_FRAMES)

# The seeded random model of physics use on new seeds, for as long as asked (`make test` runs it on a
# fixed list): PHYSICS_SECONDS of runs, seeds from PHYSICS_SEED on (the clock's seconds by default),
# PHYSICS_FRAMES frames each; PHYSICS_TRANSITIONS=all|safe|none (run-physics-model.sh says what
# each takes). A failing batch is kept with its operations in
# build/asan/physics_model_fuzz/faults/.
PHYSICS_SECONDS     ?= 600
PHYSICS_SEED        ?= $(shell date +%s)
PHYSICS_FRAMES      ?= 600
PHYSICS_TRANSITIONS ?= all

fuzz-physics: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target bolt_lua_test_host
	bash tests/scripting/physics_model/run-physics-model.sh $(TEST_DIR)/tests/scripting/bolt_lua_test_host \
		$(TEST_DIR)/physics_model_fuzz --seconds $(PHYSICS_SECONDS) --first-seed $(PHYSICS_SEED) \
		--frames $(PHYSICS_FRAMES) --transitions $(PHYSICS_TRANSITIONS)

# The tests that run worker threads, built with ThreadSanitizer in their own tree and each run 20
# times, each test in a process of its own (so the names below select single tests). Not part of
# `make test`: ThreadSanitizer cannot share a build with AddressSanitizer.
TSAN_TESTS := AsyncTaskPoolTest|Sprite3DCacheTest|ArmatureAsyncTest|MainThreadQueueTest|WorkerThreads|SchedulerTest|DirectorTest\.OtherThreads|TextureCacheTest|RunLoop|director\.ConsoleTest|network_|support_net

$(TSAN_DIR)/build.ninja:
	cmake -S . -B $(TSAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DBOLT_SANITIZE=OFF -DBOLT_BENCH=OFF \
		-DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" -DCMAKE_C_FLAGS="-fsanitize=thread -g -O1" \
		-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread

tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp:second_deadlock_stack=1 BOLT_TEST_GROUP_SIZE=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat until-fail:20 -R '$(TSAN_TESTS)'

bench: build
	@for b in $(RELEASE_DIR)/bench/bolt_bench_*; do echo "== $$b"; $$b; done
	@bench/lua-call-figures.sh $(RELEASE_DIR)/bench/bolt_bench_lua_calls
	$(RELEASE_DIR)/bench/physics_calls
	$(RELEASE_DIR)/bench/network_bench
	$(RELEASE_DIR)/bench/particle3d_bench
	$(RELEASE_DIR)/bench/picture_memory
	@for n in 1000 5000 20000 50000; do for batch in on off; do \
		$(RELEASE_DIR)/bench/sprites --count $$n --frames 300 --batch $$batch; \
		$(RELEASE_DIR)/bench/lua_sprites --count $$n --frames 300 --batch $$batch; done; done

check-layering:
	python3 tools/check-layering.py

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
