// The objects attached to windows, as each thread finds them again: an
// attach or detach anywhere shows at every thread's next lookup.
#include "platform/ui/framework/wnd.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace zk3x::framework::test {
namespace {

HWND MessageWindow() {
    // A class name can be registered once per process, so the result is kept in a static and later
    // calls reuse it.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.lpszClassName = L"Zk3xWindowObjectsTest";
        return ::RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // HWND_MESSAGE makes a message-only window, which is not shown and needs no size.
    return ::CreateWindowExW(0, L"Zk3xWindowObjectsTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
}

TEST(WindowObjects, AttachAndDetachShowAtTheNextLookupOfEveryThread) {
    HWND hwnd = MessageWindow();
    ASSERT_NE(hwnd, nullptr);
    CWnd first;
    ASSERT_TRUE(first.Attach(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &first);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &first) << "found again";
    first.Detach();
    // The lookups above may have left the object in this thread's cache, and the detach has to
    // make that entry invalid.
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    CWnd second;
    ASSERT_TRUE(second.Attach(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &second);

    // Step 1 says the other thread has looked the window up and may have cached it; step 2 says
    // the object is detached. Without this order its second lookup would not test a stale entry.
    std::atomic<int> step{0};
    CWnd* before = nullptr;
    // Starts as non-null so that a null at the end can come only from the second lookup.
    CWnd* after = &second;
    std::thread other([&] {
        before = CWnd::FromHandlePermanent(hwnd);
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        after = CWnd::FromHandlePermanent(hwnd);
    });
    while (step != 1)
        std::this_thread::yield();
    second.Detach();
    step = 2;
    other.join();
    EXPECT_EQ(before, &second);
    EXPECT_EQ(after, nullptr);
    ::DestroyWindow(hwnd);
}

} // namespace
} // namespace zk3x::framework::test
