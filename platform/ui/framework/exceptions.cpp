/*
 * Turns exceptions into user messages. ReportCurrentException sorts the active exception by type,
 * ReportError takes the text from the virtual GetErrorMessage, and ShowErrorBox passes it to the
 * replacement reporter if one is set, else to a message box.
 */
#include "platform/ui/framework/exceptions.h"

#include "platform/base/wide_string.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/win_app.h"

#include <cwchar>
#include <new>

namespace zk3x::framework {

namespace {
ExceptionReporter g_reporter = nullptr;
}

void SetExceptionReporter(ExceptionReporter reporter) {
    g_reporter = reporter;
}

int ShowErrorBox(const std::wstring& text, UINT type) {
    // Only the icon bits are tested, so the caller's button flags are kept.
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONSTOP;
    if (g_reporter != nullptr) {
        g_reporter(text, type);
        return IDOK;
    }
    return AfxMessageBox(text.c_str(), type);
}

void ReportCurrentException() {
    try {
        // Rethrows the active exception to find its type; with none active, this ends the program
        // through std::terminate.
        throw;
    } catch (const CException& e) {
        e.ReportError(MB_ICONSTOP);
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError(MB_ICONSTOP);
    } catch (const std::exception& e) {
        ShowErrorBox(zk3x::base::FromUtf8(e.what()), MB_ICONSTOP);
    } catch (...) {
        ShowErrorBox(L"An unsupported operation was attempted.", MB_ICONSTOP);
    }
}

} // namespace zk3x::framework

std::wstring CException::GetErrorMessage() const {
    return L"An unknown error has occurred.";
}

BOOL CException::GetErrorMessage(LPWSTR buffer, UINT size, UINT* helpContext) const {
    if (helpContext)
        *helpContext = 0;
    if (buffer == nullptr || size == 0)
        return FALSE;
    const std::wstring text = GetErrorMessage();
    // Copies at most size - 1 characters and then terminates: a size of 5 turns "Out of memory."
    // into "Out ".
    std::wcsncpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = L'\0';
    return TRUE;
}

int CException::ReportError(UINT type, UINT /*messageId*/) const {
    return zk3x::framework::ShowErrorBox(GetErrorMessage(), type);
}

// The text is kept in what_ so the returned pointer outlives the call; the next call replaces it.
// Conversion may throw, which noexcept forbids, hence the fixed fallback.
const char* CException::what() const noexcept {
    try {
        what_ = zk3x::base::ToUtf8(GetErrorMessage());
    } catch (...) {
        return "framework exception";
    }
    return what_.c_str();
}

std::wstring CResourceException::GetErrorMessage() const {
    return L"A required resource was unavailable.";
}

std::wstring CMemoryException::GetErrorMessage() const {
    return L"Out of memory.";
}

std::wstring CNotSupportedException::GetErrorMessage() const {
    return L"An unsupported operation was attempted.";
}

// Shows nothing and answers as if OK had been pressed.
int CUserException::ReportError(UINT, UINT) const {
    return IDOK;
}

void AfxThrowResourceException() {
    throw CResourceException();
}
void AfxThrowMemoryException() {
    throw CMemoryException();
}
void AfxThrowNotSupportedException() {
    throw CNotSupportedException();
}
void AfxThrowUserException() {
    throw CUserException();
}
