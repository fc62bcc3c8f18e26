// The framework's command-line parser: each argument is handed to
// ParseParam as a flag (a leading '/' or '-', removed) or a parameter; the
// standard flags set what the program was started for.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/framework/object.h"

#include <string>
#include <vector>

class CCommandLineInfo : public CObject {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        RestartByRestartManager,
        FileNothing = -1
    };

    // Flags, without regard to case: "Embedding" and "Automation" (started
    // by the component system), "Register"/"RegServer",
    // "Unregister"/"UnregServer", "p" and "pt" (print), "dde", "nologo".
    // The first parameter is the file name (FileOpen).
    virtual void ParseParam(const wchar_t* param, BOOL flag, BOOL last);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    ShellCommand m_nShellCommand = FileNew;
    std::wstring m_strFileName;
    std::wstring m_strPrinterName;
    std::wstring m_strDriverName;
    std::wstring m_strPortName;

private:
    int printToArguments_ = 0;
};

namespace zk3x::framework {
// Hands every argument after the program name to info.ParseParam.
void ParseCommandLine(const std::vector<std::wstring>& arguments, CCommandLineInfo& info);
} // namespace zk3x::framework
