#include "desktop-utilities/QVLocalize.h"

#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/shell/string_table.h"

#include <algorithm>

// A first form that reads the program's string table only; the language
// files, the language table and the menu come with the full localiser.
CQVLocalize::CQVLocalize() = default;
CQVLocalize::~CQVLocalize() = default;

void CQVLocalize::SetLanguage(LANGID) {}
int CQVLocalize::GetLanguageCount() const {
    return 0;
}

int CQVLocalize::GetString(UINT id, wchar_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0)
        return 0;
    const wchar_t* text = nullptr;
    const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr)
        return 0;
    const int n = std::min(length, capacity - 1);
    std::copy_n(text, n, buffer);
    buffer[n] = L'\0';
    return 1;
}

std::wstring CQVLocalize::GetString(UINT id) {
    wchar_t buffer[1024];
    return GetString(id, buffer, 1024) ? std::wstring(buffer) : std::wstring();
}

int CQVLocalize::ShowMessage(const wchar_t* text, int kind, CWnd* parent, const wchar_t* caption) {
    UINT type = MB_OK | MB_ICONSTOP;
    switch (kind) {
    case 1:
        type = MB_OK | MB_ICONEXCLAMATION;
        break;
    case 2:
        type = MB_OK;
        break;
    case 3:
        type = MB_YESNO | MB_ICONSTOP;
        break;
    case 4:
        type = MB_YESNO | MB_ICONEXCLAMATION;
        break;
    case 5:
        type = MB_YESNO;
        break;
    default:
        break;
    }
    const bool plain = kind == 2 || kind == 5;
    const wchar_t* title = plain ? caption : (type & MB_ICONEXCLAMATION ? L"Warning" : L"Error");
    return MessageBoxW(parent != nullptr ? parent->GetSafeHwnd() : nullptr, text, title,
                       type | MB_TOPMOST | MB_TASKMODAL);
}

int CQVLocalize::ShowMessageById(UINT id, int kind, CWnd* parent, const wchar_t* caption) {
    wchar_t text[512] = L"";
    GetString(id, text, 512);
    return ShowMessage(text, kind, parent, caption);
}

BOOL CQVLocalize::RegisterLanguageFileType() {
    return FALSE;
}
