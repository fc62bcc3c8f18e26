/*
 * Opens real message boxes through CQVLocalize and checks caption, icon, buttons and return value
 * for each kind. ShowMessage stays in its modal loop until the box is answered, so a timer started
 * just before the call runs SeenBox::Look inside that loop. Look leaves its findings in static
 * fields and posts the answer that lets the call return; the test then compares them. The caption
 * must be set and found cleared before each timer starts, because Look finds the box by its title.
 */
#include "desktop-utilities/QVLocalize.h"
#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/window/timer.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "tests/support/private_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-message-test");

// What the open box showed, read from a timer of its own modal loop, which
// then answers it.
struct SeenBox {
    static inline std::wstring caption;
    static inline bool found = false;
    static inline bool topmost = false;
    static inline bool icon = false;
    static inline bool yesNo = false;
    static void Look(HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = FindWindowW(nullptr, caption.c_str());
        // The timer may fire before the box exists; returning without killing it means another try
        // 10 ms later.
        if (box == nullptr)
            return;
        KillTimer(nullptr, id);
        found = true;
        topmost = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        icon = GetDlgItem(box, zk3x::dialogs::kMessageBoxIconId) != nullptr;
        yesNo = GetDlgItem(box, IDYES) != nullptr;
        // Posted, not sent, so this callback returns before the box handles its answer and closes.
        PostMessageW(box, WM_COMMAND, yesNo ? IDYES : IDOK, 0);
    }
};

TEST(LocalizeMessages, EachKindShowsItsButtonsIconAndCaption) {
    char pattern[] = "/tmp/zk3x-msg-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path prefix = pattern;
    std::filesystem::create_directories(prefix / "share" / "zk3x");
    // Only the error caption is translated; the warning caption has no entry and so keeps its
    // English text below.
    std::ofstream(prefix / "share" / "zk3x" / "German.lng") << "[Strings]\n0xd101=Fehler\n";
    ::setenv("ZK3X_PREFIX", prefix.c_str(), 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    CQVLocalize localize;

    struct Case {
        int kind;
        const wchar_t* caption;
        bool icon;
        bool yesNo;
    };
    // Kinds 3 to 5 repeat the captions of 0 to 2 with Yes and No buttons. Kinds 2 and 5 take the
    // caller's caption and show no icon; 6 and -1 behave like 0.
    const Case cases[] = {
        {0, L"Fehler", true, false}, {1, L"Warning", true, false}, {2, L"Mine", false, false},
        {3, L"Fehler", true, true},  {4, L"Warning", true, true},  {5, L"Mine", false, true},
        {6, L"Fehler", true, false}, {-1, L"Fehler", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SeenBox::caption = c.caption;
        SeenBox::found = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, &SeenBox::Look);
        const int result = localize.ShowMessage(L"Couldn't save scene", c.kind, nullptr, L"Mine");
        KillTimer(nullptr, timer);
        // Fatal, since the remaining fields would still hold the previous case's values if Look
        // had found no box.
        ASSERT_TRUE(SeenBox::found);
        EXPECT_TRUE(SeenBox::topmost);
        EXPECT_EQ(SeenBox::icon, c.icon);
        EXPECT_EQ(SeenBox::yesNo, c.yesNo);
        EXPECT_EQ(result, c.yesNo ? IDYES : IDOK);
    }
    SeenBox::caption = L"Fehler";
    SeenBox::found = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &SeenBox::Look);
    EXPECT_EQ(localize.ShowMessageById(175, 0, nullptr, nullptr), IDOK);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(SeenBox::found);
    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
}

} // namespace
