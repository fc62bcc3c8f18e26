# Two entry points for a fresh Debian machine: `make run` and `make test`.
# Both install what is missing, configure, build, then run.

BUILD_DIR  ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

# Debian packages the build, the tests and the desktop checks need.
PACKAGES := cmake g++ make pkg-config \
            libgtest-dev libgmock-dev libbenchmark-dev libudev-dev \
            libsqlite3-dev sqlite3 libfreetype-dev libfontconfig1-dev fonts-dejavu-core fonts-wine \
            libpng-dev libpixman-1-dev libx11-dev libxext-dev libdbus-1-dev dbus \
            clang-14 libclang-rt-14-dev \
            xvfb xauth xdotool x11-utils trayer \
            desktop-file-utils appstream dpkg-dev file

.PHONY: all deps configure compile test run run-asio package screenshots clean format

all: compile

deps:
	@sh tools/install-deps.sh $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

compile: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: compile
	@sh tools/run-tests.sh $(BUILD_DIR)

# The control panel on the simulated ZK32 (the panel starts the server);
# without a display, a picture of it.
run: compile
	@sh tools/run-panel.sh $(BUILD_DIR)

# The server as `make run` starts it, then the ASIO latency panel in the
# folder the programs run in (it loads its background picture from there).
# Closing the panel ends the server it started; one that ran already stays.
run-asio: compile
	@top="$(abspath $(BUILD_DIR))"; \
	sh tools/run.sh "$$top" & run=$$!; \
	i=0; while [ $$i -lt 100 ] && ! "$$top/bin/zk3xctl" sim units >/dev/null 2>&1; do \
	    sleep 0.1; i=$$((i + 1)); done; \
	(cd "$$top/share/zk3x" && "$$top/bin/ZK3XAsio"); \
	if kill -0 $$run 2>/dev/null; then "$$top/bin/zk3xctl" terminate >/dev/null 2>&1 || true; fi; \
	wait $$run || true

# The Debian package of the installation, in $(BUILD_DIR)/packages.
package: compile
	@cd $(BUILD_DIR) && cpack -G DEB -B "$$(pwd)/packages" >/dev/null && ls "$$(pwd)"/packages/*.deb

# Pictures of the panels for the README, in docs/screenshots.
screenshots: compile
	@sh tools/screenshots.sh $(BUILD_DIR) docs/screenshots

clean:
	rm -rf $(BUILD_DIR)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
