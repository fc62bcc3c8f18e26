// The languages the panel can be localised into: each row a Windows
// language identifier and the name of its language file.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/locale.h"

#include <span>

struct QVLanguageRow {
    LANGID language;
    const wchar_t* fileName;
};

// 31 rows; row 0 is the neutral language, rows 1 to 30 are the ones the
// language menu and the availability flags use.
std::span<const QVLanguageRow> QVLanguageTable();
inline constexpr int kQVLanguageRows = 31;

// The row for `language`: the exact identifier first, then the first row of
// the same primary language; -1 when neither exists.
int QVMatchLanguage(LANGID language);

// The C library locale name (a Windows name) for the language's primary
// language; "english" for any language without one of its own.
const wchar_t* QVCrtLocaleName(LANGID language);
