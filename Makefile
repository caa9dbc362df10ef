# Front door: `make play` and `make test` do all set-up on a fresh Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 1800
PREFIX     ?= /usr/local
ARGS       ?=
WEB        ?= $(BUILD)/web
WASM_BUILD ?= $(BUILD)/wasm
WEB_PORT   ?= 8000
DEB        ?= $(BUILD)/deb
DEB_JOBS   ?= 6
JOBS       ?= $(shell nproc)
CMAKE_FLAGS = -DCMAKE_INSTALL_PREFIX=$(PREFIX)
SOURCES     = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
SCRIPTS     = $(shell git ls-files '*.sh' '*.bash' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.sh' -o -name '*.bash' \) -print)

.PHONY: all deps test-deps web-deps deb-deps deb programs build build-asan build-fuzz build-tsan web \
        play play-web test unit e2e fuzz tsan tidy format format-check shellcheck commits install \
        uninstall bench clean

all: build

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh --test

# The two programs only: what `make play` needs.
programs: deps
	@scripts/build.sh $(BUILD) $(JOBS) $(CMAKE_FLAGS) -DZQ_WERROR=ON -- programs

web-deps:
	@scripts/install-deps.sh --web

deb-deps:
	@scripts/install-deps.sh --deb

# The Debian packages (dpkg-buildpackage -us -uc -b on a copy of the tree),
# into $(DEB)/; prints their paths. DEB_BUILD_OPTIONS=nocheck (with
# DEB_BUILD_PROFILES=nocheck, GoogleTest is not needed) skips the unit tests
# that the package build runs.
deb: deb-deps
	@scripts/build-deb.sh $(DEB) $(DEB_JOBS)

# Everything: the programs, the tests, the benchmarks.
build: deps
	@scripts/build.sh $(BUILD) $(JOBS) $(CMAKE_FLAGS) -DZQ_WERROR=ON

build-asan: deps
	@scripts/build.sh $(ASAN_BUILD) $(JOBS) -DZQ_WERROR=ON -DZQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# The fuzz targets (clang's libFuzzer with ASan and UBSan), alone in a build
# of their own; `make fuzz` runs each for FUZZ_SECONDS.
build-fuzz: test-deps
	@CXX=clang++ scripts/build.sh $(FUZZ_BUILD) $(JOBS) -DZQ_FUZZ=ON -DZQ_WERROR=ON -- fuzzers

fuzz: build-fuzz
	@scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The tests of the code that runs threads of its own (the speaker, the
# window's signals) under ThreadSanitizer.
build-tsan: test-deps
	@scripts/build.sh $(TSAN_BUILD) $(JOBS) -DZQ_TSAN=ON -DZQ_WERROR=ON -- audio_tests sdl_tests

tsan: build-tsan
	@export SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1; \
	  $(TSAN_BUILD)/tests/audio_tests --gtest_brief=1 && $(TSAN_BUILD)/tests/sdl_tests --gtest_brief=1

# The page (index.html, zanquilo.js, zanquilo.wasm, the manifest, the icons
# and the service worker) for any static web server. Its icons are drawn by
# the native build's icon tool, built first.
web: deps web-deps
	@scripts/build.sh $(BUILD) $(JOBS) $(CMAKE_FLAGS) -DZQ_WERROR=ON -- zanquilo-render-icons
	@scripts/build.sh --emscripten $(WASM_BUILD) $(JOBS) -DZQ_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	  -DZQ_WEB_OUTPUT=$(abspath $(WEB)) -DZQ_ICON_TOOL=$(abspath $(BUILD))/share/zanquilo-render-icons

play-web: web
	@echo "Zanquilo: http://127.0.0.1:$(WEB_PORT)/ (add ?nosound&practice for the parameters; Ctrl+C stops)"
	@scripts/serve-web.py $(WEB) $(WEB_PORT)

play: programs
	@$(BUILD)/zanquilo $(ARGS)

# play-window, and so for every program but the page: zanquilo-<name>.
play-%: programs
	@$(BUILD)/zanquilo-$* $(ARGS)

format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES)
	@echo "clang-format: clean"

shellcheck:
	@shellcheck -x $(SCRIPTS)
	@echo "shellcheck: clean"

# clang-tidy with the checks of .clang-tidy over everything the build compiles.
tidy: build
	@scripts/tidy.sh $(BUILD) $(JOBS)

unit: build
	@cd $(BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

e2e: build web
	@cd $(BUILD) && ctest -L e2e -j 3 --output-on-failure

commits:
	@scripts/check-commits.sh

test: test-deps format-check shellcheck commits
	@$(MAKE) --no-print-directory build build-asan build-fuzz build-tsan web
	@scripts/tidy.sh $(BUILD) $(JOBS)
	@cd $(BUILD) && ctest -L unit -j $(JOBS) --output-on-failure
	@# Every fuzz target over its corpus and a minute of new inputs, all at
	@# once, beside the threads under ThreadSanitizer.
	@scripts/fuzz.sh $(FUZZ_BUILD) 60 & fuzz=$$!; $(MAKE) --no-print-directory tsan; tsan=$$?; \
	  wait $$fuzz && exit $$tsan
	@# The end-to-end tests measure tones and wait on real terminals: a few at a time.
	@cd $(BUILD) && ctest -L e2e -j 3 --output-on-failure
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest -L unit -j $(JOBS) --output-on-failure
	@cd $(ASAN_BUILD) && ctest -L window -j 3 --output-on-failure

install: programs
	@cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then xargs -d '\n' rm -fv < $(BUILD)/install_manifest.txt; \
	 else echo "nothing installed from $(BUILD) (no install_manifest.txt)"; fi

bench: build
	@bench/run-all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
