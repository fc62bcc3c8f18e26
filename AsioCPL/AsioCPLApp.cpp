#include "AsioCPL/AsioCPLApp.h"

#include "AsioCPL/AsioCPLDlg.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/named_objects.h"
#include "platform/base/win_errors.h"
#include "platform/ui/framework/string_format.h"
#include "platform/window/window.h"

CAsioCPLApp::CAsioCPLApp() = default;

CAsioCPLApp::~CAsioCPLApp() {
    if (instanceSemaphore_ != nullptr)
        ::CloseHandle(instanceSemaphore_);
}

bool CAsioCPLApp::ClaimInstance() {
    const std::wstring name = zk3x::framework::LoadResourceString(CAsioCPLDlg::IDS_TITLE);
    if (instanceSemaphore_ == nullptr)
        instanceSemaphore_ = ::CreateSemaphoreW(nullptr, 0, 1, name.c_str());
    if (instanceSemaphore_ == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    // The older panel's dialog carries the same name as its title.
    HWND older = ::FindWindowW(nullptr, name.c_str());
    if (older == nullptr)
        return false;
    ::PostMessageW(older, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

BOOL CAsioCPLApp::InitInstance() {
    CWinApp::InitInstance();
    // The automation layer needs no start of its own; the panel takes no
    // arguments (the control panel passes one, which means nothing here).
    ClaimInstance();

    CAsioCPLDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialog's connection goes with it; no message loop follows.
    return FALSE;
}
