// What a thread found lately about windows is kept per thread: it must never
// outlive a change made by any thread.
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/window/tests/test_support.h"
#include "platform/window/window.h"
#include "platform/window/window_backend.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace zk3x::window::testing;

namespace {

class WindowLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Instance().Reset();
        RegisterRecorderClass();
    }
    void TearDown() override { Recorder::Instance().Reset(); }
};

struct Paint : zk3x::window::WindowExtension {
    explicit Paint(int v) : value(v) {}
    int value;
};

// A thread's window destroyed by another thread (as a child goes with its
// parent) is gone for its own thread's next lookup, and so are its
// extensions, which don't outlive it.
TEST_F(WindowLookupTest, AWindowDestroyedByAnotherThreadIsGoneForItsOwn) {
    HWND parent = CreateRecorder(L"parent");
    std::atomic<int> step{0};
    HWND child = nullptr;
    LONG styleBefore = 0, styleAfter = -1;
    DWORD errorAfter = 0;
    bool extensionAfter = true;
    std::weak_ptr<Paint> weak;
    std::thread other([&] {
        child = CreateRecorder(L"child", parent, WS_CHILD | WS_VISIBLE);
        auto paint = std::make_shared<Paint>(7);
        weak = paint;
        zk3x::window::SetWindowExtension(child, paint);
        paint.reset();
        styleBefore = GetWindowLongW(child, GWL_STYLE);
        styleBefore = GetWindowLongW(child, GWL_STYLE); // from the thread's cache now
        EXPECT_EQ(zk3x::window::GetWindowExtension<Paint>(child)->value, 7);
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        SetLastError(0);
        styleAfter = GetWindowLongW(child, GWL_STYLE);
        errorAfter = GetLastError();
        extensionAfter = zk3x::window::GetWindowExtension<Paint>(child) != nullptr;
        step = 3;
    });
    while (step != 1)
        std::this_thread::yield();
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_TRUE(weak.expired()) << "no cache keeps an extension alive";
    step = 2;
    while (step != 3)
        std::this_thread::yield();
    other.join();
    EXPECT_NE(styleBefore & WS_CHILD, 0);
    EXPECT_EQ(styleAfter, 0);
    EXPECT_EQ(errorAfter, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(extensionAfter);
    EXPECT_FALSE(IsWindow(child));
}

// Styles, parents and extensions changed by another thread show at the
// owner's next lookup.
TEST_F(WindowLookupTest, ChangesByAnotherThreadShowAtOnce) {
    HWND hwnd = CreateRecorder(L"own");
    HWND other = CreateRecorder(L"other");
    ASSERT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED, 0);
    ASSERT_EQ(GetAncestor(hwnd, GA_PARENT), nullptr);
    zk3x::window::SetWindowExtension(hwnd, std::make_shared<Paint>(1));
    ASSERT_EQ(zk3x::window::GetWindowExtension<Paint>(hwnd)->value, 1);
    std::thread([&] {
        // Quietly: a style change by message would wait for this thread.
        zk3x::window::SetStyleQuietly(hwnd, GWL_STYLE,
                                      GetWindowLongW(hwnd, GWL_STYLE) | WS_DISABLED);
        zk3x::window::SetWindowExtension(hwnd, std::make_shared<Paint>(2));
    }).join();
    EXPECT_NE(GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED, 0);
    EXPECT_EQ(zk3x::window::GetWindowExtension<Paint>(hwnd)->value, 2);
    SetParent(hwnd, other);
    EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), other);
    DestroyWindow(other);
    EXPECT_FALSE(IsWindow(hwnd)) << "gone with its parent";
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), 0);
}

} // namespace
