# Two entry points for a fresh Debian machine: `make run` and `make test`.
# Both install what is missing, configure, build, then run.

BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

# Debian packages the build, the tests and the desktop checks need.
PACKAGES := cmake g++ make pkg-config \
            libgtest-dev libgmock-dev libbenchmark-dev \
            libsqlite3-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core \
            libpng-dev libx11-dev libxext-dev libdbus-1-dev dbus \
            clang-14 libclang-rt-14-dev \
            xvfb xauth xdotool x11-utils

.PHONY: all deps configure compile test run run-asio clean format

all: compile

deps:
	@sh tools/install-deps.sh $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

compile: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: compile
	@sh tools/run-tests.sh $(BUILD_DIR)

run: compile
	@sh tools/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
