# The user's entry point; CMake does the building behind it.
#   make          release build (build/vorn), optimised with the run counts
#                 of the benchmark in an instrumented build (build-profile/)
#   make run      build and start the engine at the console
#   make test     build and run every test, in the release and the debug build
#   make debug    debug build with assertions (build-debug/vorn)
#   make sanitize debug build with clang, the address and undefined-behaviour
#                 sanitizers and the fuzz targets of fuzz/ (build-sanitize/)
#   make tsan     debug build with clang and the thread sanitizer, then every test
#                 in it (build-tsan/)
#   make native   release build tuned for this machine's processor (build-native/vorn)
#   make benchmark release build of the micro-benchmarks, then run them
#                 (build-benchmark/vorn_benchmark; arguments in BENCHMARK_ARGS)
#   make fuzz     the libFuzzer targets alone, in the sanitizer build
#   make fuzz-run build them, then run each for FUZZ_SECONDS from its corpus
#   make serve    build the engine, the board's page (web/) and its server,
#                 then start the server (build/vorn-serve; arguments in
#                 SERVE_ARGS), which prints the address to open
#   make web      build the page alone (web/dist/)
#   make test-web build the engine, the server and the page, then run the
#                 page's tests in headless chromium
#   make install  build the three programs and the page, then install them
#                 with their manual pages and documents under PREFIX
#                 (default /usr/local; DESTDIR is honoured)
#   make deb      build the Debian package (build-deb/vorn_*.deb) with
#                 debhelper, check it with lintian and run the engine
#                 unpacked from it
#   make i386     build for 32-bit x86 (-m32, build-i386/) and run the
#                 unit tests and every end-to-end test there
#   make format   lay out every C++ file of the tree by .clang-format
#   make format-check
#                 list the C++ files whose layout differs from it, and fail
#                 if there are any (CI runs this first)
#
# PGO=OFF builds the release engine without the run counts (no instrumented
# build, no benchmark run): the same results, a little slower, built in half
# the time, which CI uses.

JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
BENCHMARK_ARGS ?=
FUZZ_SECONDS ?= 15
SERVE_ARGS ?=
PGO ?= ON
PREFIX ?= /usr/local
FUZZ_TARGETS = fuzz_fen fuzz_commands fuzz_gamefile fuzz_book
CMAKE_FLAGS = -DVORN_WERROR=$(WERROR)

.PHONY: all profile release run test test-release test-debug debug clang sanitize-configure sanitize test-sanitize tsan native benchmark fuzz fuzz-run boost node web serve test-web install deb-tools deb i386 clang-format format format-check clean

all: release

# The instrumented engine runs the benchmark again whenever it was rebuilt;
# the counts of an earlier run are removed first, as new ones add to them.
PROFILE_COUNTS = $(CURDIR)/build-profile/counts

profile:
	cmake -S . -B build-profile -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DVORN_PROFILE_GENERATE=$(PROFILE_COUNTS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build-profile -j $(JOBS) --target vorn
	@if [ ! -f build-profile/trained ] || [ build-profile/vorn -nt build-profile/trained ]; then \
	  rm -rf $(PROFILE_COUNTS) build-profile/trained && \
	  (cd build-profile && ./vorn bench 32 1 10 >/dev/null 2>&1) && touch build-profile/trained; fi

ifeq ($(PGO),OFF)
RELEASE_NEEDS =
RELEASE_PROFILE =
else
RELEASE_NEEDS = profile
RELEASE_PROFILE = $(PROFILE_COUNTS)
endif

release: $(RELEASE_NEEDS)
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVORN_PROFILE_USE=$(RELEASE_PROFILE) $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

run: release
	./build/vorn

debug:
	cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build build-debug -j $(JOBS)

# The sanitizer builds are clang's: its libFuzzer drives the fuzz targets,
# which share the build's instrumented modules with the tests, so that one
# build serves both, and its thread sanitizer runs the tests nearly twice
# as fast as g++'s. clang, and the runtimes of its sanitizers and fuzzer,
# install where they are missing.
clang:
	@command -v clang++ >/dev/null && [ -f "$$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] || \
	  { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang libclang-rt-dev; }

sanitize-configure: clang
	cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON \
	  -DVORN_FUZZ=ON $(CMAKE_FLAGS) >/dev/null

sanitize: sanitize-configure
	cmake --build build-sanitize -j $(JOBS)

native:
	cmake -S . -B build-native -DCMAKE_BUILD_TYPE=Release -DVORN_NATIVE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-native -j $(JOBS)

# Google Benchmark is needed by this target alone, so it installs the library
# itself where it is missing, as .ci/run does for what the tests need. The
# tests are not configured: this build measures and never tests.
benchmark:
	@[ -f /usr/include/benchmark/benchmark.h ] || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y libbenchmark-dev; }
	cmake -S . -B build-benchmark -DCMAKE_BUILD_TYPE=Release -DVORN_BENCHMARK=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-benchmark -j $(JOBS) --target vorn_benchmark
	./build-benchmark/vorn_benchmark $(BENCHMARK_ARGS)

# The board's server needs Boost's Beast and Asio (header-only); the build
# leaves the server out without them, so only this target installs them
# where they are missing, as .ci/run does for the tests.
boost:
	@[ -f /usr/include/boost/beast.hpp ] || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y libboost-dev; }

# Node.js and npm (Debian's) build the page; they install where missing.
node:
	@command -v npm >/dev/null || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y nodejs npm; }

# The page: its node modules are installed from their lock file when they
# are missing or older than it, then the page is built into web/dist/.
web: node
	cd web && { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci; } && npm run build

# The release build is configured once Boost is there, so that it builds the
# server.
serve: boost web
	$(MAKE) release
	./build/vorn-serve $(SERVE_ARGS)

# The board in the browser: the engine, the server and the page built, then
# the page's tests in headless chromium (Debian's, installed where missing)
# against the real server. Screenshots go to build/web-screenshots/.
test-web: boost web
	$(MAKE) release
	@command -v chromium >/dev/null || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium; }
	cd web && VORN_SERVE=$${VORN_SERVE:-$(CURDIR)/build/vorn-serve} npm test

# The release build with the server and its page, installed by CMake.
install: boost web
	$(MAKE) release
	cmake --install build --prefix $(PREFIX)

# The package is built from a copy of the tree (without the builds, the
# page's modules and the repository), so that dpkg-buildpackage, which
# writes beside the folder it builds, writes into build-deb/. Its tools
# install where missing, as the page's and the server's do.
deb-tools:
	@command -v dh >/dev/null && command -v lintian >/dev/null && command -v dpkg-buildpackage >/dev/null && \
	  command -v fakeroot >/dev/null || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y \
	  --no-install-recommends debhelper lintian dpkg-dev fakeroot; }

deb: boost web deb-tools
	rm -rf build-deb && mkdir -p build-deb/vorn
	tar -c --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./web/node_modules . | \
	  tar -x -C build-deb/vorn
	cd build-deb/vorn && DEB_BUILD_OPTIONS=parallel=$(JOBS) dpkg-buildpackage -b -us -uc
	bash tests/package/deb_test.sh build-deb

# 32-bit x86: g++'s multilib, and GoogleTest compiled for it from Debian's
# sources (libgtest-dev ships them), as no 32-bit library of it is
# installed. The server is left out: only the engine's sizes differ.
# Floating point in SSE2 registers, as on x86-64: the x87 unit's wider
# intermediates round the time budgets of the largest clocks otherwise
# (by a few milliseconds in 2^31). Every test runs but the one that asks
# for 64 search threads: their stacks (64 MB each) take more than the 4 GB
# of a 32-bit address space, which ends the engine as any failure to
# create a thread does.
i386:
	@[ -d /usr/lib/gcc/x86_64-linux-gnu/$$(g++ -dumpversion)/32 ] && [ -f /usr/include/x86_64-linux-gnu/c++/$$(g++ -dumpversion)/32/bits/c++config.h ] || \
	  { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends g++-multilib; }
	cmake -S . -B build-i386 -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-m32 -msse2 -mfpmath=sse" \
	  -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON \
	  -DVORN_GTEST_SOURCE=/usr/src/googletest $(CMAKE_FLAGS) >/dev/null
	cmake --build build-i386 -j $(JOBS)
	cd build-i386 && ctest --output-on-failure -j $(JOBS) -E '^e2e\.thread_options_test$$'

fuzz: sanitize-configure
	cmake --build build-sanitize -j $(JOBS) --target fuzzers

fuzz-run: fuzz
	for t in $(FUZZ_TARGETS); do fuzz/run.sh $$t $(FUZZ_SECONDS) || exit 1; done

# The code's layout is clang-format's, by .clang-format. One version lays
# it out, so that every machine and CI agree to the space: Debian 12's
# clang-format 14, installed where it is missing; another version may break
# lines differently. Every .cpp and .h of the tree is laid out, but those
# of the builds, the page's node modules and the repository.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = find . \( -path ./.git -o -path './build*' -o -path ./web/node_modules \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort

clang-format:
	@command -v $(CLANG_FORMAT) >/dev/null || \
	  { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-format-14; }
	@$(CLANG_FORMAT) --version | grep -q ' version 14\.' || \
	  { echo "$(CLANG_FORMAT) is not clang-format 14: $$($(CLANG_FORMAT) --version)"; exit 1; }

format: clang-format
	$(FORMAT_FILES) | xargs -d '\n' $(CLANG_FORMAT) -i --style=file

format-check: clang-format
	@differ=$$($(FORMAT_FILES) | while IFS= read -r f; do \
	  $(CLANG_FORMAT) --style=file "$$f" | cmp -s - "$$f" || echo "$$f"; done); \
	if [ -n "$$differ" ]; then echo "laid out otherwise than by .clang-format (make format lays them out):"; \
	  echo "$$differ"; exit 1; fi

test-release: release
	cd build && ctest --output-on-failure -j $(JOBS)

test-debug: debug
	cd build-debug && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# Data races are reported as failures: the tests that share tables between
# threads fail on the first report.
tsan: clang
	cmake -S . -B build-tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVORN_TSAN=ON \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-debug

clean:
	rm -rf build build-profile build-debug build-sanitize build-tsan build-native build-benchmark build-deb build-i386
