// What the output page and scenes tests share: the private run on the headless
// display, a context over the recording fake, a fresh current folder for
// scenes and skin pictures, and modal dialogs driven by a script of steps.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "SornaZ12Cpl/tests/PanelTestSupport.h"
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/wide_stdio.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window.h"
#include "tests/support/private_run.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace output_test {

inline const bool kPrivateRun = zk3x::testing::UsePrivateHeadlessRun("zk32cp-test");

// The record, devices and localiser of one panel over the fake server.
struct FakePanel {
    RecordingServiceClient service = RecordingServiceClient::OneZk32();
    PanelSettings settings;
    DeviceList devices{1, 1, {1, 0, 0, 0}};
    CQVLocalize texts;
    PanelContext context{texts, settings, devices, service};
};

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Through the wide file functions, which let a text-mode writer of the same
// path finish first.
inline std::string ReadBytes(const std::filesystem::path& p) {
    std::string bytes;
    if (std::FILE* in = _wfopen(p.wstring().c_str(), L"rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

// Runs the test in a fresh current folder, as the panel runs in the folder
// that holds "Scenes" and "Skinz".
class InFreshFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        char pattern[] = "/tmp/zk32cp-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
        WriteBytes(p, bytes);
    }
    static std::string ReadFile(const std::filesystem::path& p) { return ReadBytes(p); }
    std::filesystem::path old_;
    std::filesystem::path dir_;
};

// Steps run one by one from the dialog's own loop, each once everything the
// previous one caused has been handled. A dialog still open well after the
// last step is closed with Cancel and the script counts as overrun.
class Script {
public:
    explicit Script(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}

    INT_PTR RunModal(CDialog& dialog) {
        INT_PTR result = -1;
        Run([&] { result = dialog.DoModal(); });
        return result;
    }
    // Runs `start`, which opens a modal dialog (a click on a button that
    // shows one), with the steps ticking inside its loop.
    void Run(const std::function<void()>& start) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 10, &Script::Tick);
        start();
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Overran() const { return overran_; }

private:
    static void Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* s = current_;
        if (s == nullptr)
            return;
        if (s->next_ < s->steps_.size()) {
            auto step = s->steps_[s->next_++];
            step();
        } else if (++s->idle_ > 50) {
            s->overran_ = true;
            if (HWND open = ::GetActiveWindow())
                ::PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
        }
    }

    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
    int idle_ = 0;
    bool overran_ = false;
    UINT_PTR timer_ = 0;
    static inline Script* current_ = nullptr;
};

using panel_test::CentreOf;
using panel_test::HoverOver;
using panel_test::Pump;

inline std::wstring TextOf(HWND hwnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(hwnd, text, 512);
    return text;
}

} // namespace output_test
