/*
 * Turns program arguments into the fields of a CCommandLineInfo. ParseCommandLine classifies each
 * argument and passes it to the virtual ParseParam, which a derived class can override to add
 * flags. Flags choose the command or startup mode, while plain parameters fill the file name first
 * and then, for FilePrintTo, the printer details in order.
 */
#include "platform/ui/framework/command_line_info.h"

#include <cwctype>

namespace {

bool SameFlag(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towlower(*a) != std::towlower(*b))
            return false;
    // True only if both strings ended together: "p" against "pt" stops with a terminator facing
    // 't' and fails.
    return *a == *b;
}

} // namespace

void CCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL /*last*/) {
    if (param == nullptr)
        return;
    if (flag) {
        if (SameFlag(param, L"pt")) {
            m_nShellCommand = FilePrintTo;
            printToArguments_ = 0;
        } else if (SameFlag(param, L"p")) {
            m_nShellCommand = FilePrint;
        } else if (SameFlag(param, L"Register") || SameFlag(param, L"RegServer")) {
            m_nShellCommand = AppRegister;
        } else if (SameFlag(param, L"Unregister") || SameFlag(param, L"UnregServer")) {
            m_nShellCommand = AppUnregister;
        } else if (SameFlag(param, L"dde")) {
            m_nShellCommand = FileDDE;
        } else if (SameFlag(param, L"Embedding")) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (SameFlag(param, L"Automation")) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (SameFlag(param, L"nologo")) {
            m_bShowSplash = FALSE;
        }
        return;
    }
    if (m_strFileName.empty()) {
        m_strFileName = param;
        // Only the default command becomes FileOpen, so "/p a.txt" stays FilePrint.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
        return;
    }
    if (m_nShellCommand == FilePrintTo) {
        // For "/pt a.txt P D O" the file name is taken above, then P, D and O become printer,
        // driver and port; further parameters are dropped.
        switch (printToArguments_++) {
        case 0:
            m_strPrinterName = param;
            break;
        case 1:
            m_strDriverName = param;
            break;
        case 2:
            m_strPortName = param;
            break;
        default:
            break;
        }
    }
}

namespace zk3x::framework {

void ParseCommandLine(const std::vector<std::wstring>& arguments, CCommandLineInfo& info) {
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        const bool flag = !a.empty() && (a[0] == L'/' || a[0] == L'-');
        info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag ? TRUE : FALSE,
                        i + 1 == arguments.size() ? TRUE : FALSE);
    }
}

} // namespace zk3x::framework
