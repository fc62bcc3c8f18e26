// The framework's exceptions. A message handler that throws one ends; the
// framework catches it around each message it dispatches and reports it in a
// message box with a stop icon, then goes on with the next message. Other
// standard exceptions (a failed automation call, for one) are reported the
// same way with their text.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/framework/object.h"

#include <exception>
#include <string>

class CException : public CObject, public std::exception {
public:
    // The text a message box shows.
    virtual std::wstring GetErrorMessage() const;
    BOOL GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext = nullptr) const;
    // Shows the text in a message box of `type` (a stop icon is added when no
    // icon is given) and returns the button pressed.
    virtual int ReportError(UINT type = 0, UINT messageId = 0) const;
    const char* what() const noexcept override;

private:
    mutable std::string what_;
};

class CResourceException : public CException {
public:
    std::wstring GetErrorMessage() const override;
};

class CMemoryException : public CException {
public:
    std::wstring GetErrorMessage() const override;
};

class CNotSupportedException : public CException {
public:
    std::wstring GetErrorMessage() const override;
};

// A failure the user has been told about already: reported silently.
class CUserException : public CException {
public:
    int ReportError(UINT type = 0, UINT messageId = 0) const override;
};

// An exception with a text of its own.
class CSimpleException : public CException {
public:
    explicit CSimpleException(std::wstring message) : message_(std::move(message)) {}
    std::wstring GetErrorMessage() const override { return message_; }

private:
    std::wstring message_;
};

[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();

namespace zk3x::framework {
// Reports the exception being handled (call inside a catch block): a
// framework exception through ReportError, any other with its text, both
// with a stop icon.
void ReportCurrentException();
// Tests replace the message box that reports exceptions (null restores it).
using ExceptionReporter = void (*)(const std::wstring& text, UINT type);
void SetExceptionReporter(ExceptionReporter reporter);
int ShowErrorBox(const std::wstring& text, UINT type);
} // namespace zk3x::framework
