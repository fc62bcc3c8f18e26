// A test program of the window system or anything above it runs on its own:
// its settings, runtime and state folders in a fresh folder under /tmp
// (removed when the program ends) and the headless display, set before the
// first window or setting is made. The windows core keeps its handle blocks
// under the runtime folder, so parallel test programs never meet.
#pragma once

namespace zk3x::testing {

// `tag` names the folder (/tmp/zk3x-<tag>-XXXXXX). The first call does the
// work; later calls do nothing. Returns true, so that a static initialiser
// can hold the result.
bool UsePrivateHeadlessRun(const char* tag);

} // namespace zk3x::testing
