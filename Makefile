# The two set-up commands: `make run` (the program in this terminal) and `make test` (every test).
# Both install missing Debian packages first (tools/setup.sh), then configure and build with CMake.
# `make fuzz` fuzzes every reader of outside input for FUZZ_SECONDS each; `make bench` measures.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
THREADED_TESTS := door_tests terminal_tests audio_tests audio_record_music sound_probe_tests window_tests \
                  receive_tests receive_e2e_tests
WERROR     ?= OFF
ARGS       ?=
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test build fuzz setup-run setup-test test-normal test-sanitize check-threads bench format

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

# The tests whose code runs threads (the door's caller relay, the terminal session and its signals,
# the audio callback, the window's signal thread, the receiver's HTTP server), and the program and
# plug-ins they run, under ThreadSanitizer.
check-threads: setup-test
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUORVELIN_TSAN=ON -DQUORVELIN_WERROR=$(WERROR)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(THREADED_TESTS) quorvelin sdl_plugin receive_plugin
	ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '^(door|terminal|audio|window|receive)\.'

# Timed fuzzing with libFuzzer (clang): not deterministic, so not part of `make test`. New inputs
# collect in $(FUZZ_BUILD)/tests/fuzz/corpus-<name>/; a crash's input goes into
# tests/fuzz/corpus/<name>/ once it is fixed.
fuzz: setup-test
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORVELIN_FUZZ=ON -DQUORVELIN_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j $(JOBS)
	ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure -j $(JOBS)

setup-run:
	@tools/setup.sh run

# ---- Installing (dist/, debian/) -----------------------------------------------------------------
# make install: the program, its plug-ins, man page, menu entry, icon and README under PREFIX
# (default /usr/local; DESTDIR stages them elsewhere), with cmake --install from $(BUILD).
# make uninstall: removes every file that install wrote (the manifest in $(BUILD); the same DESTDIR).
# make deb: the Debian package quorvelin_<version>_<arch>.deb in $(DEB_BUILD)/, built from a copy
# of this tree with dpkg-buildpackage (debian/), then checked with lintian.
PREFIX    ?= /usr/local
DESTDIR   ?=
DEB_BUILD ?= build-deb

.PHONY: install uninstall deb setup-deb

install:
	@[ -x $(BUILD)/quorvelin ] || tools/setup.sh run
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] || { echo "uninstall: nothing installed from $(BUILD)/"; exit 1; }
	@while read -r f || [ -n "$$f" ]; do rm -fv "$(DESTDIR)$$f"; d=$$(dirname "$(DESTDIR)$$f"); \
	  case $$d in */quorvelin/docs) rmdir "$$d" "$${d%/docs}" ;; */quorvelin) rmdir "$$d" ;; esac 2>/dev/null || true; \
	done < $(BUILD)/install_manifest.txt
	@rm -f $(BUILD)/install_manifest.txt

setup-deb:
	@tools/setup.sh deb

# The copy leaves out the build folders and git's files; the package is built without network.
deb: setup-deb
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/src
	tar -c --exclude=./.git --exclude='./build*' --exclude=./out . | tar -x -C $(DEB_BUILD)/src
	cd $(DEB_BUILD)/src && DEB_BUILD_OPTIONS="parallel=$(JOBS) $$DEB_BUILD_OPTIONS" \
	  dpkg-buildpackage -b -us -uc --no-sign >../build.log 2>&1 || { tail -40 ../build.log; exit 1; }
	lintian --fail-on error $(DEB_BUILD)/*.changes
	@ls $(DEB_BUILD)/*.deb
# ---- end of installing ---------------------------------------------------------------------------

setup-test:
	@tools/setup.sh test

bench: setup-test
	tools/bench.sh

# make bench-receive: the receiver (--receive) under load beside nginx; also run by make bench.
.PHONY: bench-receive
bench-receive: setup-test
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) --target receive_bench >/dev/null
	$(BUILD)/bench/receive_bench --golden=tests/app/golden/QV-PPE.APP

bench: bench-receive

format:
	tools/checks/format.sh --fix

# ---- The web page (host/web) ---------------------------------------------------------------------
# make web: the static site in build-web/site (index.html, quorvelin.js, quorvelin.wasm), built
# with Debian's Emscripten; the build tools it runs come from a native build beside it.
# make web-serve: serves it on 127.0.0.1:$(PORT). make test-web: its tests in headless Chromium,
# also run by make test (skipped with a message when Emscripten, node-terser, Chromium or Node.js
# is missing).
# make bench-web: its figures beside a static page and js-dos (from the npm registry, installed
# into $(WEB_BUILD)/bench), and its motion (the sound panel's glide, the program's time per wait),
# also run by make bench; the figures' table is kept in $(WEB_BUILD)/bench/figures.md, where
# tools/bench.sh reads it.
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
	    ! [ -d /usr/share/nodejs/terser ] || \
	    ! { command -v chromium >/dev/null || command -v chromium-browser >/dev/null; }; then \
	  echo "test-web: skipped: needs emscripten, nodejs, node-terser and chromium (tools/setup.sh test installs them)"; \
	else \
	  $(MAKE) --no-print-directory web-site && \
	  cmake --build $(WEB_BUILD)/native -j $(JOBS) --target quorvelin_webshot quorvelin >/dev/null && \
	  node tests/host/web/run.js $(WEB_BUILD)/site; \
	fi

test: test-web

bench-web: setup-test web-site
	@[ -d $(WEB_BUILD)/bench/node_modules/js-dos ] || { mkdir -p $(WEB_BUILD)/bench && \
	  cd $(WEB_BUILD)/bench && echo '{"private":true}' > package.json && \
	  npm install --no-audit --no-fund --silent js-dos@8.4.1 emulators@8.4.2 || \
	  echo "bench-web: js-dos could not be installed; its figures are left out"; }
	@mkdir -p $(WEB_BUILD)/bench
	node bench/web/bench.js $(WEB_BUILD)/site $(WEB_BUILD)/bench/node_modules >$(WEB_BUILD)/bench/figures.md
	@cat $(WEB_BUILD)/bench/figures.md
	node bench/web/motion.js $(WEB_BUILD)/site

bench: bench-web
# ---- end of the web page -------------------------------------------------------------------------
