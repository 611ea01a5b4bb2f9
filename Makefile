# The two set-up commands: `make run` (the program in this terminal) and `make test` (every test).
# Both install missing Debian packages first (tools/setup.sh), then configure and build with CMake.
# `make fuzz` fuzzes every reader of outside input for FUZZ_SECONDS each; `make bench` measures.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WERROR     ?= OFF
ARGS       ?=
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test build fuzz setup-run setup-test test-normal test-sanitize bench format

# Quiet once built: the configure output shows only when it fails; the first build shows Ninja's
# status line, and a later one its steps only when there is something to rebuild.
run: setup-run
	@[ -f $(BUILD)/build.ninja ] || echo "Configuring the build in $(BUILD)/ ..."
	@out=$$(cmake -S . -B $(BUILD) -G Ninja 2>&1) || { echo "$$out"; exit 1; }
	@if [ ! -x $(BUILD)/quorvelin ]; then \
	  echo "Building quorvelin (the first build takes a few minutes) ..."; \
	  cmake --build $(BUILD) --target quorvelin || exit 1; \
	else \
	  bash -o pipefail -c 'cmake --build $(BUILD) --target quorvelin | \
	    awk "!/Re-checking globbed directories|^ninja: no work to do/ { print; fflush() }"' || exit 1; \
	fi
	@./$(BUILD)/quorvelin $(ARGS)

build: setup-run
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

# The normal and the ASan+UBSan builds, each running every test and replaying every fuzz corpus.
test: setup-test test-normal test-sanitize

test-normal:
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON -DQUORVELIN_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DQUORVELIN_SANITIZE=ON -DQUORVELIN_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Timed fuzzing with libFuzzer (clang): not deterministic, so not part of `make test`. New inputs
# collect in $(FUZZ_BUILD)/tests/fuzz/corpus-<name>/; a crash's input goes into
# tests/fuzz/corpus/<name>/ once it is fixed.
fuzz: setup-test
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORVELIN_FUZZ=ON -DQUORVELIN_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j $(JOBS)
	ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)

setup-run:
	@tools/setup.sh run

setup-test:
	@tools/setup.sh test

bench: setup-test
	tools/bench.sh

format:
	find app screen input env assets pc host tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i
