# Thin wrapper around CMake. `make run`, `make test` and the others that build
# install what they need and is missing first: `make run` only what building
# and running take, the targets that build the tests also what those need.
# `make`, `make run` and `make install` build the programs only; the tests, the
# benchmarks and the fuzzer are built by `make test`, `make bench` and `make fuzz`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
DEB_BUILD  ?= build-deb
# the web version: emscripten's build, its site in $(WEB_BUILD)/site
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8000
# where Debian's node-acorn puts its module, which emscripten's link needs
WEB_ENV    := NODE_PATH=/usr/share/nodejs
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
# the two programs and the icons installed beside them
PROGRAMS   := objedit objtool objedit_icons

.PHONY: all deps deps-test deps-deb deps-web web web-serve run test test-fast test-asan test-console bench install uninstall deb screenshots fuzz clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

deps:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test
deps-deb:
	@scripts/install-deps deb
deps-web:
	@scripts/install-deps web

# Configured first without the tests, so that `make run` on a fresh clone
# neither looks for nor builds them; the targets that need them turn them on.
# Optimised as a release is, without debugging information, which would
# take a fifth of the first build's time; configure a build of your own
# (CMAKE_BUILD_TYPE=RelWithDebInfo, the default) to debug.
$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DBUILD_TESTING=OFF \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
TESTING_ON = grep -q '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON

$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DOBJEDIT_SANITIZE=ON -DOBJEDIT_BENCH=OFF

run: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target objedit
	$(BUILD)/objedit

test: deps-test test-fast test-asan

# objedit for the browser: static files in $(WEB_BUILD)/site, index.html at
# its root; `make web-serve` serves them on 127.0.0.1 to try them
$(WEB_BUILD)/Makefile:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
web: deps-web $(WEB_BUILD)/Makefile
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
web-serve: web
	node scripts/serve-web $(WEB_BUILD)/site $(WEB_PORT)

# everything: the programs, every test, the benchmarks and the fuzzer; the
# web version first, for the browser tests
test-fast: web $(BUILD)/Makefile
	$(TESTING_ON)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# objedit on a bare console in a virtual machine (part of test-fast too)
test-console: deps-test $(BUILD)/Makefile
	$(TESTING_ON)
	cmake --build $(BUILD) -j $(JOBS) --target objedit objtool headless_frame
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -L console

test-asan: $(ASAN_BUILD)/Makefile
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -LE no-sanitizer

bench: deps-test $(BUILD)/Makefile
	$(TESTING_ON)
	cmake --build $(BUILD) -j $(JOBS) --target objedit_bench
	$(BUILD)/bench/objedit_bench

# DESTDIR, when given, is put before every installed path
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# removes exactly what the last `make install` from $(BUILD) put in place
uninstall: $(BUILD)/Makefile
	cmake --build $(BUILD) --target uninstall

# objedit_VERSION_ARCH.deb, built apart in $(DEB_BUILD) as Debian builds it
deb: deps-deb
	scripts/make-deb $(DEB_BUILD) .

screenshots: deps-test $(BUILD)/Makefile
	$(TESTING_ON)
	cmake --build $(BUILD) -j $(JOBS) --target make_screenshots
	$(BUILD)/tests/make_screenshots docs

fuzz: deps-test $(BUILD)/Makefile
	$(TESTING_ON)
	cmake --build $(BUILD) --target store_fuzzer
	$(BUILD)/tests/store/store_reader_fuzzer -max_total_time=$(or $(FUZZ_SECONDS),300) -max_len=8192 \
	  -timeout=10 -artifact_prefix=$(BUILD)/tests/store/ \
	  $(BUILD)/tests/store/fuzz-corpus tests/store/fuzz_seeds

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEB_BUILD) $(WEB_BUILD)
