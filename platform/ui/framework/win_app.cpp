/*
 * Holds the pointer to the program's application object and drives that object's life. AfxWinMain
 * fills in names and arguments, calls InitInstance and then either enters Run or leaves through
 * ExitInstance. Run alternates between idle work and taking messages, and a message passes
 * AfxPreTranslateMessage before it is translated and dispatched. The application object must be
 * constructed before AfxWinMain, which finds it through the pointer the constructor sets.
 */
#include "platform/ui/framework/win_app.h"

#include "platform/base/wide_string.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/menu.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/shell/command_line.h"

#include <filesystem>

namespace {
// Not owned. The object constructed last is the one that the Afx functions see.
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const wchar_t* appName) {
    if (appName)
        givenName_ = appName;
    m_pszAppName = givenName_;
    g_app = this;
}

CWinApp::~CWinApp() {
    // An object that has since been replaced by a later one must not clear the newer registration.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

BOOL CWinApp::OnIdle(LONG count) {
    // Temporary objects are cleaned up on the first idle call after a message; repeated calls in
    // the same quiet spell skip it. A pointer from CWnd::FromHandle should therefore not be kept
    // from one message to the next.
    if (count == 0) {
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
    }
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    // The walk up the parents ends at the main window, which is still asked itself. With no main
    // window it goes on to the topmost parent.
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    return CWnd::WalkPreTranslateTree(main, msg);
}

// Takes and handles one message, waiting if there is none. FALSE means WM_QUIT; a failed
// GetMessageW returns TRUE, so a caller's loop goes on.
BOOL CWinApp::PumpMessage() {
    MSG msg{};
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
        // Keep the exit code for Run.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
    }
    if (got < 0)
        return TRUE;
    if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

int CWinApp::Run() {
    if (m_pMainWnd == nullptr && userControl_) {
        // Started by the user, yet nothing to show: the program ends.
        ::PostQuitMessage(0);
    }
    LONG idleCount = 0;
    for (;;) {
        MSG msg{};
        // Idle work repeats while the queue is empty and OnIdle asks for more. After that
        // GetMessageW blocks, so an idle program uses no processor time.
        while (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            bool more = false;
            // After an exception, more is still false, so the loop goes to wait for a message
            // instead of running into the same failure again at once.
            try {
                more = OnIdle(idleCount++);
            } catch (...) {
                zk3x::framework::ReportCurrentException();
            }
            if (!more)
                break;
        }
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0)
            return ExitInstance();
        if (got < 0)
            continue;
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // The next quiet spell starts again at 0, the count on which OnIdle does its cleaning.
        idleCount = 0;
    }
}

void CWinApp::SetRegistryKey(const wchar_t* company) {
    profile_.SetRegistryKey(std::wstring_view(company ? company : L""));
    // A name set earlier is kept. Otherwise the base file name serves, which AfxWinMain has filled
    // in by the time InitInstance runs.
    if (profile_.ApplicationName().empty())
        profile_.SetApplicationName(std::wstring_view(m_pszExeName));
}

UINT CWinApp::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) {
    return profile_.GetProfileInt(std::wstring_view(section ? section : L""),
                                  std::wstring_view(entry ? entry : L""), defaultValue);
}

BOOL CWinApp::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) {
    return profile_.WriteProfileInt(std::wstring_view(section ? section : L""),
                                    std::wstring_view(entry ? entry : L""), value)
               ? TRUE
               : FALSE;
}

std::wstring CWinApp::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                       const wchar_t* defaultValue) {
    return profile_.GetProfileString(std::wstring_view(section ? section : L""),
                                     std::wstring_view(entry ? entry : L""),
                                     std::wstring_view(defaultValue ? defaultValue : L""));
}

BOOL CWinApp::WriteProfileString(const wchar_t* section, const wchar_t* entry,
                                 const wchar_t* value) {
    return profile_.WriteProfileString(std::wstring_view(section ? section : L""),
                                       std::wstring_view(entry ? entry : L""),
                                       std::wstring_view(value ? value : L""))
               ? TRUE
               : FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    zk3x::framework::ParseCommandLine(m_arguments, info);
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return g_app ? g_app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT /*helpId*/) {
    HWND owner = nullptr;
    // The main window object may outlive its window, so the handle is tested before it is used as
    // owner.
    if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd))
        owner = main->m_hWnd;
    if (owner == nullptr)
        owner = ::GetActiveWindow();
    // The box disables its owner while it is open. Taking the root makes that the whole top-level
    // window rather than a child inside it.
    if (owner != nullptr)
        owner = ::GetAncestor(owner, GA_ROOT);
    const std::wstring caption = g_app ? g_app->m_pszAppName : std::wstring{};
    return ::MessageBoxW(owner, text, caption.c_str(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    const std::wstring text = zk3x::framework::LoadResourceString(stringId);
    return AfxMessageBox(text.c_str(), type, helpId);
}

BOOL AfxPreTranslateMessage(MSG* msg) {
    try {
        if (g_app != nullptr)
            return g_app->PreTranslateMessage(msg);
        return CWnd::WalkPreTranslateTree(nullptr, msg);
    } catch (...) {
        zk3x::framework::ReportCurrentException();
        // A message whose filter threw counts as handled, so the caller does not go on to dispatch
        // it.
        return TRUE;
    }
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = g_app;
    if (app == nullptr)
        return -1;
    app->m_arguments.clear();
    for (int i = 0; i < argc; ++i)
        app->m_arguments.push_back(zk3x::base::FromUtf8(argv[i] ? argv[i] : ""));
    // Folder and last extension are dropped: "tools/panel.exe" gives "panel".
    if (!app->m_arguments.empty())
        app->m_pszExeName = std::filesystem::path(app->m_arguments[0]).stem().wstring();
    if (app->givenName_.empty())
        app->m_pszAppName = app->m_pszExeName;
    // The arguments after the program name are joined with single spaces and without quotes, so "a
    // b" followed by "c" reads as a b c. Where the boundaries matter, use m_arguments.
    app->m_lpCmdLine.clear();
    for (size_t i = 1; i < app->m_arguments.size(); ++i) {
        if (i > 1)
            app->m_lpCmdLine += L' ';
        app->m_lpCmdLine += app->m_arguments[i];
    }
    app->profile_.SetApplicationName(std::wstring_view(app->m_pszExeName));

    BOOL initialised = FALSE;
    try {
        initialised = app->InitInstance();
    } catch (...) {
        zk3x::framework::ReportCurrentException();
    }
    // An exception in InitInstance leaves the flag FALSE and takes this path too: a main window
    // that was already made is destroyed before ExitInstance supplies the exit code.
    if (!initialised) {
        if (app->m_pMainWnd != nullptr && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
