// The application object: one per program, constructed before start-up.
// AfxWinMain runs InitInstance; when that returns TRUE the message loop
// runs (ending at WM_QUIT) and ExitInstance gives the exit code. An
// application whose InitInstance returns TRUE without a main window, when it
// was not started for automation, ends at once. The profile functions read
// and write HKEY_CURRENT_USER\Software\<company>\<application>\<section>.
#pragma once

#include "platform/settings/profile.h"
#include "platform/ui/framework/command_line_info.h"
#include "platform/ui/framework/wnd.h"

#include <string>
#include <vector>

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: GetMessage, PreTranslateMessage, dispatch, OnIdle
    // when the queue runs dry; returns ExitInstance's code at WM_QUIT.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Idle work; `count` counts the calls since the last message. TRUE asks
    // for another call.
    virtual BOOL OnIdle(LONG count);
    BOOL PumpMessage();

    // The company key of the profile ("Software\<company>").
    void SetRegistryKey(const wchar_t* company);
    UINT GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue);
    BOOL WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value);
    std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry,
                                  const wchar_t* defaultValue = nullptr);
    BOOL WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value);
    zk3x::settings::Profile& Profile() { return profile_; }

    void ParseCommandLine(CCommandLineInfo& info);
    // Whether the user started the program (FALSE when the component system
    // did, for automation): such a program ends without a main window.
    void SetUserControl(BOOL user) { userControl_ = user; }

    CWnd* GetMainWnd() const { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The program's base file name (without folder and extension) and its
    // display name (the base name unless given).
    std::wstring m_pszExeName;
    std::wstring m_pszAppName;
    std::vector<std::wstring> m_arguments;
    std::wstring m_lpCmdLine;
    int m_nCmdShow = SW_SHOWNORMAL;

private:
    zk3x::settings::Profile profile_;
    BOOL userControl_ = TRUE;
    std::wstring givenName_;

    friend int AfxWinMain(int argc, char** argv);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// A message box owned by the main window (or the active window), with the
// application's name as its caption.
int AfxMessageBox(const wchar_t* text, UINT type = 0, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = 0, UINT helpId = 0);
// The application's PreTranslateMessage (or the plain walk up the parents
// when there is no application object); exceptions are reported.
BOOL AfxPreTranslateMessage(MSG* msg);
// Runs the application object's life: names from argv, InitInstance, Run
// or ExitInstance. Returns the process exit code.
int AfxWinMain(int argc, char** argv);
