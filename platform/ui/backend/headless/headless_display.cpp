// The display without a screen: native windows exist only as the window
// manager's pictures, which it composes itself when a test asks for the
// screen (platform/ui/wm/ui_testing.h); input comes from the tests.
#include "platform/ui/backend/display_backend.h"

#include <cstdlib>

namespace zk3x::ui {

namespace {

class HeadlessDisplay final : public DisplayBackend {
public:
    std::string Name() const override { return "headless"; }
    SIZE ScreenSize() const override { return SIZE{1024, 768}; }
    void Show(const NativeWindowInfo&) override {}
    void Hide(HWND) override {}
    void Destroy(HWND) override {}
    void Configure(const NativeWindowInfo&) override {}
    void Minimize(HWND) override {}
    void Raise(HWND) override {}
    void Present(HWND, const gdi::Surface&, const RECT&, const PresentStyle&) override {}
};

} // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay() {
    return std::make_unique<HeadlessDisplay>();
}

} // namespace zk3x::ui
