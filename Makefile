# The two set-up commands: `make run` (the program in this terminal) and `make test` (every test).
# Both install missing Debian packages first (tools/setup.sh), then configure and build with CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WERROR     ?= OFF
ARGS       ?=
JOBS       ?= $(shell nproc)

.PHONY: run test build setup-run setup-test test-normal test-sanitize test-fuzz bench format

run: setup-run
	@cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=OFF >/dev/null
	@out=$$(cmake --build $(BUILD) --target quorvelin 2>&1) || { echo "$$out"; exit 1; }
	@./$(BUILD)/quorvelin $(ARGS)

build: setup-run
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

test: setup-test test-normal test-sanitize test-fuzz

test-normal:
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON -DQUORVELIN_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DQUORVELIN_SANITIZE=ON -DQUORVELIN_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
test-fuzz:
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
