# Thin wrapper around CMake. `make run` and `make test` install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: all deps run test test-fast test-asan test-console bench install screenshots fuzz clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DOBJEDIT_SANITIZE=ON -DOBJEDIT_BENCH=OFF

run: deps all
	$(BUILD)/objedit

test: deps test-fast test-asan

test-fast: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# objedit on a bare console in a virtual machine (part of test-fast too)
test-console: all
	cd $(BUILD) && ctest --output-on-failure -L console

test-asan: $(ASAN_BUILD)/Makefile
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE no-sanitizer

bench: deps all
	$(BUILD)/bench/objedit_bench

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

screenshots: all
	$(BUILD)/tests/make_screenshots docs

fuzz: deps $(BUILD)/Makefile
	cmake --build $(BUILD) --target store_fuzzer
	$(BUILD)/tests/store/store_reader_fuzzer -max_total_time=$(or $(FUZZ_SECONDS),300) -max_len=8192 \
	  -timeout=10 -artifact_prefix=$(BUILD)/tests/store/ \
	  $(BUILD)/tests/store/fuzz-corpus tests/store/fuzz_seeds

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
