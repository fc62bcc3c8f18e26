// The panel's localiser: texts in the user's language, from a language file
// ("<Language>.lng" in the program's folder) or from the program's string
// table, message boxes of a few fixed kinds, a menu of the languages found,
// and the shell's file type of language files.
//
// It is the control panel application's second base, so it exists from
// static initialisation until the process ends: everything it calls works
// before main() and after it.
//
// The program folder is where the installation keeps what a Windows program
// keeps beside its program file (<prefix>/share/zk3x), which is also where
// the programs run.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/framework/menu.h"
#include "platform/ui/shell/locale.h"

#include <array>
#include <string>

class CWnd;

class CQVLocalize {
public:
    enum LookupOrder : std::int32_t {
        FileOnly = 0,
        ResourcesOnly = 1,
        FileFirst = 2,
        ResourcesFirst = 3,
    };
    enum MessageKind : int {
        ErrorOk = 0,
        WarningOk = 1,
        PlainOk = 2,
        ErrorYesNo = 3,
        WarningYesNo = 4,
        PlainYesNo = 5,
    };

    CQVLocalize();
    virtual ~CQVLocalize();
    CQVLocalize(const CQVLocalize&) = delete;
    CQVLocalize& operator=(const CQVLocalize&) = delete;

    // Makes `language` current: the thread locale, the C library's locale
    // (its number format stays the C one) and the menu's check marks.
    void SetLanguage(LANGID language);
    // The languages with a language file or a translated string table.
    int GetLanguageCount() const;

    // 1 when a text was found (cut to capacity - 1 characters and
    // terminated), 0 otherwise, the buffer then left as it was.
    int GetString(UINT id, wchar_t* buffer, int capacity);
    // The found text, or an empty string.
    std::wstring GetString(UINT id);

    // Kinds 0..5 (MessageKind); any other kind is 0. Always topmost and
    // task-modal; the caption is used by the plain kinds only.
    int ShowMessage(const wchar_t* text, int kind, CWnd* parent, const wchar_t* caption);
    int ShowMessageById(UINT id, int kind, CWnd* parent, const wchar_t* caption);

    // TRUE when ".lng" was registered now; FALSE when it existed already or
    // its keys can't be created.
    BOOL RegisterLanguageFileType();

    LANGID GetLanguage() const { return m_currentLanguage; }
    LANGID GetStartLanguage() const { return m_startLanguage; }
    LookupOrder GetLookupOrder() const { return m_lookupOrder; }
    void SetLookupOrder(LookupOrder order) { m_lookupOrder = order; }
    // Put in front of a language file's name (at most 31 characters).
    void SetFilePrefix(const wchar_t* prefix);
    const std::wstring& GetProgramFolder() const { return m_programFolder; }
    // Bit 0: the language file of row 1..30 exists; bit 1: the string table
    // has that row's language.
    DWORD GetAvailable(int row) const;
    // One item per available language, its command the language identifier.
    CMenu& GetLanguageMenu() { return m_languageMenu; }

    static constexpr DWORD kFileAvailable = 1;
    static constexpr DWORD kResourcesAvailable = 2;

private:
    bool FromFile(UINT id, wchar_t* buffer, int capacity, bool englishFallback) const;
    bool FromResources(UINT id, wchar_t* buffer, int capacity, bool languageFallback) const;
    bool FrameworkString(UINT id, wchar_t* buffer, int capacity) const;
    std::wstring FilePath(const wchar_t* fileName) const;

    std::array<DWORD, 30> m_available{};
    int m_languageCount = 0;
    LANGID m_currentLanguage = 0;
    LANGID m_startLanguage = 0;
    LookupOrder m_lookupOrder = FileFirst;
    std::wstring m_filePrefix;
    std::wstring m_programFolder;
    CMenu m_languageMenu;
};
