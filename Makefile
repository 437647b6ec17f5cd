# The user's entry point; CMake does the building behind it.
#   make          release build (build/vorn)
#   make run      build and start the engine at the console
#   make test     build and run every test, in the release and the debug build
#   make debug    debug build with assertions (build-debug/vorn)
#   make sanitize debug build with the address and undefined-behaviour sanitizers
#   make native   release build tuned for this machine's processor (build-native/vorn)

JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
CMAKE_FLAGS = -DVORN_WERROR=$(WERROR)

.PHONY: all release run test test-release test-debug debug sanitize test-sanitize native clean

all: release

release:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

run: release
	./build/vorn

debug:
	cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build build-debug -j $(JOBS)

sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-sanitize -j $(JOBS)

native:
	cmake -S . -B build-native -DCMAKE_BUILD_TYPE=Release -DVORN_NATIVE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-native -j $(JOBS)

test-release: release
	cd build && ctest --output-on-failure -j $(JOBS)

test-debug: debug
	cd build-debug && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

test: test-release test-debug

clean:
	rm -rf build build-debug build-sanitize build-native
