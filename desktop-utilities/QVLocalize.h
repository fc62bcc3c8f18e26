// The panel's localiser: texts in the user's language, from a language file
// ("<Language>.lng" in the program's folder) or from the program's string
// table, and message boxes of a few fixed kinds.
//
// It is the control panel application's second base, so it exists from
// static initialisation until the process ends.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/locale.h"

#include <string>

class CWnd;

class CQVLocalize {
public:
    CQVLocalize();
    virtual ~CQVLocalize();
    CQVLocalize(const CQVLocalize&) = delete;
    CQVLocalize& operator=(const CQVLocalize&) = delete;

    void SetLanguage(LANGID language);
    int GetLanguageCount() const;

    // 1 when a text was found (cut to capacity - 1 characters and
    // terminated), 0 otherwise, the buffer then left as it was.
    int GetString(UINT id, wchar_t* buffer, int capacity);
    // The found text, or an empty string.
    std::wstring GetString(UINT id);

    // Kinds 0..5: OK/stop, OK/exclamation, OK/plain, Yes-No/stop,
    // Yes-No/exclamation, Yes-No/plain; anything else OK/stop.
    int ShowMessage(const wchar_t* text, int kind, CWnd* parent, const wchar_t* caption);
    int ShowMessageById(UINT id, int kind, CWnd* parent, const wchar_t* caption);

    BOOL RegisterLanguageFileType();
};
