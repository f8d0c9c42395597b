# `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build test run demo sanitize tsan clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Builds the program alone (not every test), then starts it; FILE=x.vrd
# opens a template in it.
run: configure
	cmake --build $(BUILD) --target vrdesigner -j $(JOBS)
	$(BUILD)/designer/vrdesigner $(FILE)

# Writes a small report template to $(BUILD)/demo.vrd.
demo: configure
	cmake --build $(BUILD) --target bench_paint -j $(JOBS)
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench_paint --save-demo $(BUILD)/demo.vrd

# The tests under the address and undefined-behaviour sanitizers, in a build
# folder of their own. GCC 12's leak checker needs intercept_tls_get_addr=0
# to run beside Qt's thread-local storage.
SANITIZE_BUILD ?= build-sanitize
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVOR_SANITIZE=ON -DVOR_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The stripe paint (several threads painting one sheet at once), the copy of
# the view to the window in bands, and a template's deflate and inflate beside
# the user-interface thread, under the thread checker, in a build folder of
# its own. Qt itself is not instrumented; tests/tsan.supp names what of it the checker cannot follow.
TSAN_BUILD ?= build-tsan
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOR_TSAN=ON -DVOR_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_sheet test_platform test_stream test_services
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp:halt_on_error=1:exitcode=66 \
	  ctest --output-on-failure -j $(JOBS) -R 'StripePaint|ParallelFor|WindowPixels|TemplateStreamedSave|TemplateCodecPieces|SortItems|Sorting'

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD)
