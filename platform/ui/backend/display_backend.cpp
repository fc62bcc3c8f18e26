/*
 * Tries an X11 display unless ZK3X_UI is exactly headless, and turns a failure there into the
 * headless display, so callers needn't deal with a null result.
 */
#include "platform/ui/backend/display_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk3x::ui {

std::unique_ptr<DisplayBackend> OpenDisplayBackend() {
    const char* choice = std::getenv("ZK3X_UI");
    if (choice != nullptr && std::strcmp(choice, "headless") == 0)
        return MakeHeadlessDisplay();
    std::string why;
    if (auto x11 = MakeX11Display(&why))
        return x11;
    std::fprintf(stderr, "zk3x: %s; running without a display (headless)\n", why.c_str());
    return MakeHeadlessDisplay();
}

} // namespace zk3x::ui
