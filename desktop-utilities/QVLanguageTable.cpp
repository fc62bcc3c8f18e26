/*
 * Maps Windows language ids to the program's language files and to locale names for the C runtime.
 * Both lookups rest on the id's primary language, its low 10 bits; the file lookup tries the full
 * id first, and the locale lookup looks at the sublanguage only for Chinese. The tables are
 * constant, so calls share no changing state.
 */
#include "desktop-utilities/QVLanguageTable.h"

namespace {

// Row numbers are what QVMatchLanguage returns, and order matters where a primary language has two
// rows: 0x0804 stands before 0x0404, so another Chinese id such as 0x0C04 gets row 25.
constexpr QVLanguageRow kRows[kQVLanguageRows] = {
    {0x0000, L"Neutral.lng"},  {0x0405, L"Czech.lng"},      {0x0406, L"Danish.lng"},
    {0x0407, L"German.lng"},   {0x0425, L"Estonian.lng"},   {0x0409, L"English.lng"},
    {0x040A, L"Spanish.lng"},  {0x040C, L"French.lng"},     {0x041A, L"Croatian.lng"},
    {0x0410, L"Italian.lng"},  {0x0426, L"Latvian.lng"},    {0x0427, L"Lithuanian.lng"},
    {0x0413, L"Dutch.lng"},    {0x040E, L"Hungarian.lng"},  {0x0414, L"Norwegian.lng"},
    {0x0415, L"Polish.lng"},   {0x0816, L"Portuguese.lng"}, {0x0418, L"Romanian.lng"},
    {0x041B, L"Slovak.lng"},   {0x0424, L"Slovenian.lng"},  {0x040B, L"Finnish.lng"},
    {0x041D, L"Swedish.lng"},  {0x041F, L"Turkish.lng"},    {0x0408, L"Greek.lng"},
    {0x0419, L"Russian.lng"},  {0x0804, L"Chinese.lng"},    {0x0404, L"ChinTrad.lng"},
    {0x0401, L"Arabic.lng"},   {0x0402, L"Bulgarian.lng"},  {0x040D, L"Hebrew.lng"},
    {0x0411, L"Japanese.lng"},
};

struct CrtName {
    WORD primary;
    const wchar_t* name;
};

// Keyed by primary language alone. Chinese is decided in QVCrtLocaleName, and English is its
// fallback, so neither has an entry.
constexpr CrtName kCrtNames[] = {
    {1, L"arabic"},      {2, L"bulgarian"}, {5, L"czech"},       {6, L"danish"},
    {7, L"german"},      {8, L"greek"},     {10, L"spanish"},    {11, L"finnish"},
    {12, L"french"},     {13, L"hebrew"},   {14, L"hungarian"},  {16, L"italian"},
    {17, L"japanese"},   {19, L"dutch"},    {20, L"norwegian"},  {21, L"polish"},
    {22, L"portuguese"}, {24, L"romanian"}, {25, L"russian"},    {26, L"croatian"},
    {27, L"slovak"},     {29, L"swedish"},  {31, L"turkish"},    {36, L"slovenian"},
    {37, L"estonian"},   {38, L"latvian "}, {39, L"lithuanian"},
};

} // namespace

std::span<const QVLanguageRow> QVLanguageTable() {
    return kRows;
}

// An exact id wins over a shared primary language, hence two passes: 0x0404 finds its own row 26
// although row 25 has the same primary. 0x0807 has no row and falls to 0x0407, row 3; 0x041E
// matches nothing and gives -1.
int QVMatchLanguage(LANGID language) {
    for (int row = 0; row < kQVLanguageRows; ++row)
        if (kRows[row].language == language)
            return row;
    for (int row = 0; row < kQVLanguageRows; ++row)
        if (PRIMARYLANGID(kRows[row].language) == PRIMARYLANGID(language))
            return row;
    return -1;
}

const wchar_t* QVCrtLocaleName(LANGID language) {
    const WORD primary = PRIMARYLANGID(language);
    if (primary == 4)
        return (language & 0xFC00) == 0x0400 ? L"chinese-traditional_taiwan.950"
                                             : L"chinese-simplified_pr-china.936";
    for (const CrtName& entry : kCrtNames)
        if (entry.primary == primary)
            return entry.name;
    return L"english";
}
