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

# ---- The web page (host/web) ---------------------------------------------------------------------
# make web: the static site in build-web/site (index.html, quorvelin.js, quorvelin.wasm), built
# with Debian's Emscripten; the build tools it runs come from a native build beside it.
# make web-serve: serves it on 127.0.0.1:$(PORT). make test-web: its tests in headless Chromium,
# also run by make test (skipped with a message when Emscripten, Chromium or Node.js is missing).
# make bench-web: its figures beside a static page and js-dos (from the npm registry, installed
# into $(WEB_BUILD)/bench), also run by make bench.
WEB_BUILD ?= build-web
PORT      ?= 8080
WEB_ENV   := NODE_PATH=/usr/share/nodejs

.PHONY: web web-serve test-web setup-web web-site bench-web

setup-web:
	@tools/setup.sh web

web: setup-web web-site

web-site:
	@cmake -S . -B $(WEB_BUILD)/native -G Ninja -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(WEB_BUILD)/native -j $(JOBS) --target quorvelin_cruncher quorvelin_modbuild >/dev/null
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD)/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVELIN_NATIVE_TOOLS=$(abspath $(WEB_BUILD))/native -DQUORVELIN_WERROR=$(WERROR) \
	  -DQUORVELIN_WEB_SITE=$(abspath $(WEB_BUILD))/site >$(WEB_BUILD)/configure.log 2>&1 || \
	  { cat $(WEB_BUILD)/configure.log; exit 1; }
	@$(WEB_ENV) cmake --build $(WEB_BUILD)/wasm -j $(JOBS)
	@echo "The site is in $(WEB_BUILD)/site"

web-serve: web
	node host/web/serve.js $(WEB_BUILD)/site $(PORT)

test-web:
	@if ! command -v emcc >/dev/null || ! command -v node >/dev/null || \
	    ! { command -v chromium >/dev/null || command -v chromium-browser >/dev/null; }; then \
	  echo "test-web: skipped: needs emscripten, nodejs and chromium (tools/setup.sh test installs them)"; \
	else \
	  $(MAKE) --no-print-directory web-site && node tests/web/run.js $(WEB_BUILD)/site; \
	fi

test: test-web

bench-web: setup-test web-site
	@[ -d $(WEB_BUILD)/bench/node_modules/js-dos ] || { mkdir -p $(WEB_BUILD)/bench && \
	  cd $(WEB_BUILD)/bench && echo '{"private":true}' > package.json && \
	  npm install --no-audit --no-fund --silent js-dos@8.4.1 emulators@8.4.2 || \
	  echo "bench-web: js-dos could not be installed; its figures are left out"; }
	node bench/web/bench.js $(WEB_BUILD)/site $(WEB_BUILD)/bench/node_modules

bench: bench-web
# ---- end of the web page -------------------------------------------------------------------------
