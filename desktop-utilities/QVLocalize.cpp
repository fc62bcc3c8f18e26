/*
 * Finds texts for numeric string ids in the user's language and builds the language menu and
 * message boxes on top of that. The constructor picks a language, applies it through SetLanguage,
 * then probes each table row for a language file or string table and adds a menu item for each row
 * that has either. GetString is the centre: it sends an id to FrameworkString, FromFile or
 * FromResources according to the id's range and m_lookupOrder, and ShowMessage takes its captions
 * from it. m_currentLanguage steers these file and resource lookups, so a SetLanguage call affects
 * the next GetString. The destructor gives the thread its starting language back.
 */
#include "desktop-utilities/QVLocalize.h"

#include "desktop-utilities/QVLanguageTable.h"
#include "platform/base/environment.h"
#include "platform/base/wide_stdio.h"
#include "platform/base/wide_string.h"
#include "platform/settings/registry.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/framework_strings.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/shell/c_locale.h"
#include "platform/ui/shell/profile.h"
#include "platform/ui/shell/shell_path.h"
#include "platform/ui/shell/string_table.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <vector>

namespace {

// Ids from here up skip the lookup order and go to FrameworkString. The caption ids below (0xD101
// and 0xD540) are smaller, so they take the normal file and resource route.
constexpr UINT kFirstFrameworkString = 0xE000;
constexpr LANGID kEnglish = 0x0409;
constexpr UINT kErrorCaption = 53505;   // 0xD101
constexpr UINT kWarningCaption = 54592; // 0xD540

// The blocks whose presence in a language means the string table is
// translated into it.
constexpr UINT kProbeBlocks[] = {100, 101, 102, 1000, 32768};

// The user's language as Linux programs find theirs: LC_ALL, then
// LC_MESSAGES, then LANG; C, POSIX or nothing is English (United States).
LANGID UserLanguage() {
    // An empty variable counts as unset, so LC_ALL="" falls through to LC_MESSAGES. The first
    // non-empty one decides alone, even if a later one names another language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return zk3x::shell::LanguageFromPosixLocale(value);
    }
    return kEnglish;
}

bool FileExists(const std::wstring& path) {
    return PathFileExistsW(path.c_str()) != FALSE;
}

// Needs a capacity of at least 1, since one place is kept for the terminator: "Hello" with
// capacity 4 becomes "Hel". GetString turns smaller capacities away before any helper gets here.
void CopyCut(const std::wstring& text, wchar_t* buffer, int capacity) {
    const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = L'\0';
}

// "\n", "\t" and "\\" become a blank and the control character, so the text
// keeps its length; each position but the last is looked at once, left to
// right.
void ReplaceEscapes(wchar_t* text) {
    const std::size_t length = std::wcslen(text);
    // Written as i + 1 < length because length is unsigned: for an empty text, length - 1 would
    // wrap to a huge number. The four characters A, backslash, n, B become A, blank, line feed, B.
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (text[i] != L'\\')
            continue;
        const wchar_t next = text[i + 1];
        if (next == L'n' || next == L't' || next == L'\\') {
            text[i] = L' ';
            text[i + 1] = next == L'n' ? L'\n' : next == L't' ? L'\t' : L'\\';
        }
    }
}

LONG SetDefault(HKEY key, DWORD type, const wchar_t* value) {
    // Each value passes through a buffer of 128 characters.
    wchar_t buffer[128];
    swprintf_s(buffer, 128, L"%s", value);
    // The size is in bytes and includes the terminator, as a registry string needs: "notepad.exe
    // %1" has 14 characters, so 15 * sizeof(wchar_t) bytes are stored. The null value name in the
    // next call selects the key's default value.
    const auto bytes = static_cast<DWORD>((std::wcslen(buffer) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(buffer), bytes);
}

// A key created (or opened) under HKEY_CLASSES_ROOT with full access.
class ClassKey {
public:
    // On failure Get() returns null, and callers must test it before use. The disposition tells a
    // key created now from one that was already there.
    explicit ClassKey(const wchar_t* name, DWORD* disposition = nullptr) {
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key_, disposition) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~ClassKey() {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    // Copying is barred because two objects holding one handle would both close it.
    ClassKey(const ClassKey&) = delete;
    ClassKey& operator=(const ClassKey&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

} // namespace

CQVLocalize::CQVLocalize() {
    m_lookupOrder = FileFirst;
    m_filePrefix.clear();
    m_languageCount = 0;

    m_programFolder = zk3x::base::FromUtf8(zk3x::base::ProgramDataFolder().string());
    if (m_programFolder.size() > MAX_PATH)
        m_programFolder.resize(MAX_PATH);

    // The thread's language must be read before SetLanguage below changes it, because the
    // destructor restores this value.
    m_startLanguage = LANGIDFROMLCID(GetThreadLocale());
    m_currentLanguage = UserLanguage();
    if (m_currentLanguage == 0)
        m_currentLanguage = m_startLanguage;
    // Swaps the user's language for the table's own identifier where a row matches, so that it can
    // equal a menu command id later. With no match the identifier stays as it is, and FromFile
    // then falls back to the English file name.
    if (const int row = QVMatchLanguage(m_currentLanguage); row >= 0)
        m_currentLanguage = QVLanguageTable()[row].language;
    // The menu doesn't exist yet, so this call sets the locales and returns before the check
    // marks. It has to precede the menu code, where towupper follows the C library locale.
    SetLanguage(m_currentLanguage);
    RegisterLanguageFileType();

    const auto table = QVLanguageTable();
    for (int row = 1; row < kQVLanguageRows; ++row) {
        // Row 0 has no flag, so row 1 uses element 0 and row 30 element 29. The flags are worked
        // out only here, from file names without a prefix; a later SetFilePrefix doesn't alter
        // them.
        DWORD& available = m_available[row - 1];
        available = 0;
        if (FileExists(m_programFolder + L"\\" + table[row].fileName))
            available |= kFileAvailable;
        for (UINT block : kProbeBlocks) {
            // A string table block holds 16 ids and block n starts at (n - 1) * 16, so block 100
            // is probed through id 1584. One hit is enough, and the text itself isn't looked at.
            if (zk3x::shell::FindStringInLanguage(nullptr, (block - 1) * 16, table[row].language)) {
                available |= kResourcesAvailable;
                break;
            }
        }
    }

    m_languageMenu.CreatePopupMenu();
    for (int row = 1; row < kQVLanguageRows; ++row) {
        if (m_available[row - 1] == 0)
            continue;
        ++m_languageCount;
        const LANGID language = table[row].language;
        wchar_t name[128] = L"";
        if (GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SNATIVELANGNAME, name, 128) ==
            0) {
            // A language the system can't name is shown by its file's name
            // without the extension ("Czech").
            swprintf_s(name, 128, L"%s", table[row].fileName);
            if (wchar_t* dot = std::wcsrchr(name, L'.'))
                *dot = L'\0';
        }
        // Native names may start in lower case, as "čeština" does; the menu shows "Čeština".
        if (name[0] != L'\0' && !isleadbyte(static_cast<int>(name[0])))
            name[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(name[0])));
        m_languageMenu.AppendMenu(MF_STRING, language, name);
    }
}

CQVLocalize::~CQVLocalize() {
    // Restores the locale while the menu still exists, since SetLanguage goes on to update its
    // check marks.
    SetLanguage(m_startLanguage);
    m_languageMenu.DestroyMenu();
}

void CQVLocalize::SetLanguage(LANGID language) {
    m_currentLanguage = language;
    SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
    // LC_ALL also sets the number format, so the LC_NUMERIC call must stay after this one or the
    // decimal point would follow the language.
    _wsetlocale(LC_ALL, QVCrtLocaleName(language));
    // Numbers are read and written with a decimal point whatever the
    // language: settings, scene files and the server's values rely on it.
    std::setlocale(LC_NUMERIC, "C");
    if (m_languageMenu.GetSafeHmenu() == nullptr)
        return;
    const auto table = QVLanguageTable();
    // Goes through all rows, not just those in the menu, to clear the old mark and set the new one
    // in a single pass. An identifier without an item is not found and changes nothing.
    for (int row = 1; row < kQVLanguageRows; ++row) {
        const UINT id = table[row].language;
        m_languageMenu.CheckMenuItem(id, MF_BYCOMMAND |
                                             (id == m_currentLanguage ? MF_CHECKED : MF_UNCHECKED));
    }
}

int CQVLocalize::GetLanguageCount() const {
    return m_languageCount;
}

void CQVLocalize::SetFilePrefix(const wchar_t* prefix) {
    m_filePrefix = prefix != nullptr ? prefix : L"";
    if (m_filePrefix.size() > 31)
        m_filePrefix.resize(31);
}

DWORD CQVLocalize::GetAvailable(int row) const {
    return row >= 1 && row < kQVLanguageRows ? m_available[row - 1] : 0;
}

std::wstring CQVLocalize::FilePath(const wchar_t* fileName) const {
    return m_programFolder + L"\\" + m_filePrefix + fileName;
}

bool CQVLocalize::FromFile(UINT id, wchar_t* buffer, int capacity, bool englishFallback) const {
    const int row = QVMatchLanguage(m_currentLanguage);
    std::wstring path = FilePath(row >= 0 ? QVLanguageTable()[row].fileName : L"English.lng");
    // The English file replaces only a missing language file. If the language's file exists but
    // lacks the id, the lookup fails here even with englishFallback set.
    if (englishFallback && !FileExists(path))
        path = FilePath(L"English.lng");
    if (!FileExists(path))
        return false;
    wchar_t key[16];
    const auto size = static_cast<DWORD>(capacity);
    swprintf_s(key, 16, L"%d", static_cast<int>(id));
    // The default is an empty string, so a result of 0 means a missing or an empty entry; both
    // count as not found. The decimal key is tried first, then lower-case hexadecimal: id 53505 is
    // looked up as "53505" and then as "0xd101".
    if (GetPrivateProfileStringW(L"Strings", key, L"", buffer, size, path.c_str()) == 0) {
        swprintf_s(key, 16, L"0x%x", id);
        if (GetPrivateProfileStringW(L"Strings", key, L"", buffer, size, path.c_str()) == 0)
            return false;
    }
    ReplaceEscapes(buffer);
    return true;
}

bool CQVLocalize::FromResources(UINT id, wchar_t* buffer, int capacity,
                                bool languageFallback) const {
    const LANGID fallbacks[] = {m_currentLanguage, 0x0409, 0x0000, 0x0400, 0x0800, 0x0407};
    // The current language is the first entry, so without languageFallback it is the only one
    // tried. Empty texts are passed over, and the first non-empty one in array order wins.
    const std::size_t tried = languageFallback ? std::size(fallbacks) : 1;
    for (std::size_t i = 0; i < tried; ++i) {
        const auto text = zk3x::shell::FindStringInLanguage(nullptr, id, fallbacks[i]);
        if (text && !text->empty()) {
            CopyCut(*text, buffer, capacity);
            return true;
        }
    }
    return false;
}

bool CQVLocalize::FrameworkString(UINT id, wchar_t* buffer, int capacity) const {
    std::vector<wchar_t> whole(static_cast<std::size_t>(capacity) + 1, L'\0');
    if (AfxLoadString(id, whole.data(), static_cast<UINT>(whole.size())) <= 0)
        return false;
    const std::wstring text(whole.data());
    // Returns the second field of a text split by line feeds: "Open a file\nOpen" gives "Open",
    // and a third field would be dropped. A text without a line feed has no such field and counts
    // as not found.
    const auto first = text.find(L'\n');
    if (first == std::wstring::npos)
        return false;
    const auto second = text.find(L'\n', first + 1);
    CopyCut(text.substr(first + 1,
                        second == std::wstring::npos ? std::wstring::npos : second - first - 1),
            buffer, capacity);
    return true;
}

int CQVLocalize::GetString(UINT id, wchar_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // The helpers write into this scratch buffer because a failed profile lookup still empties its
    // target. The caller's buffer is touched only once a text has been found.
    std::vector<wchar_t> scratch(static_cast<std::size_t>(capacity), L'\0');
    wchar_t* text = scratch.data();
    bool found = false;
    if (id >= kFirstFrameworkString) {
        found = FrameworkString(id, text, capacity);
    } else {
        switch (m_lookupOrder) {
        case FileOnly:
            found = FromFile(id, text, capacity, true);
            break;
        case ResourcesOnly:
            found = FromResources(id, text, capacity, true);
            break;
        case FileFirst:
            // Both sources are tried in the current language before either may fall back, so a
            // translated string table entry beats the English file. ResourcesFirst does the same
            // with the sources swapped.
            found = FromFile(id, text, capacity, false) ||
                    FromResources(id, text, capacity, false) ||
                    FromFile(id, text, capacity, true) || FromResources(id, text, capacity, true);
            break;
        case ResourcesFirst:
            found = FromResources(id, text, capacity, false) ||
                    FromFile(id, text, capacity, false) ||
                    FromResources(id, text, capacity, true) || FromFile(id, text, capacity, true);
            break;
        default:
            break;
        }
    }
    if (!found)
        return 0;
    CopyCut(text, buffer, capacity);
    return 1;
}

std::wstring CQVLocalize::GetString(UINT id) {
    wchar_t buffer[1024];
    return GetString(id, buffer, 1024) ? std::wstring(buffer) : std::wstring();
}

int CQVLocalize::ShowMessage(const wchar_t* text, int kind, CWnd* parent, const wchar_t* caption) {
    struct Kind {
        UINT type;
        UINT captionId; // 0: the caller's caption
        const wchar_t* defaultCaption;
    };
    // Indexed by kind, so the rows must keep the order of MessageKind.
    static constexpr Kind kKinds[] = {
        {MB_OK | MB_ICONSTOP, kErrorCaption, L"Error"},
        {MB_OK | MB_ICONEXCLAMATION, kWarningCaption, L"Warning"},
        {MB_OK, 0, nullptr},
        {MB_YESNO | MB_ICONSTOP, kErrorCaption, L"Error"},
        {MB_YESNO | MB_ICONEXCLAMATION, kWarningCaption, L"Warning"},
        {MB_YESNO, 0, nullptr},
    };
    const Kind& chosen =
        kind >= 0 && kind < static_cast<int>(std::size(kKinds)) ? kKinds[kind] : kKinds[0];
    wchar_t title[128] = L"";
    const wchar_t* shownCaption = caption;
    if (chosen.captionId != 0) {
        if (!GetString(chosen.captionId, title, 128))
            swprintf_s(title, 128, L"%s", chosen.defaultCaption);
        shownCaption = title;
    }
    return MessageBoxW(parent != nullptr ? parent->GetSafeHwnd() : nullptr, text, shownCaption,
                       chosen.type | MB_TOPMOST | MB_TASKMODAL);
}

int CQVLocalize::ShowMessageById(UINT id, int kind, CWnd* parent, const wchar_t* caption) {
    // Starts empty because GetString leaves it alone when the id isn't found; the box then appears
    // without text.
    wchar_t text[512] = L"";
    GetString(id, text, 512);
    return ShowMessage(text, kind, parent, caption);
}

BOOL CQVLocalize::RegisterLanguageFileType() {
    // The extension is built from "lng" as ".%s"; a doubled dot is one.
    wchar_t extension[16];
    swprintf_s(extension, 16, L".%s", L"lng");
    std::wstring name = extension;
    if (name.rfind(L"..", 0) == 0)
        name.erase(0, 1);

    DWORD disposition = 0;
    ClassKey extensionKey(name.c_str(), &disposition);
    // Only a key created by this very call is filled in, so an existing association for the
    // extension keeps its settings. The constructor calls this each time, and later runs normally
    // stop here.
    if (extensionKey.Get() == nullptr || disposition != REG_CREATED_NEW_KEY)
        return FALSE;
    SetDefault(extensionKey.Get(), REG_SZ, L"Quorvin.Language file");

    ClassKey typeKey(L"Quorvin.Language file");
    if (typeKey.Get() == nullptr)
        return FALSE;
    SetDefault(typeKey.Get(), REG_SZ, L"Quorvin Language Support");

    // The command and icon keys are optional: if either can't be created, the result is still
    // TRUE.
    if (ClassKey command(L"Quorvin.Language file\\Shell\\Open\\Command"); command.Get())
        SetDefault(command.Get(), REG_SZ, L"notepad.exe %1");
    if (ClassKey icon(L"Quorvin.Language file\\DefaultIcon"); icon.Get())
        SetDefault(icon.Get(), REG_EXPAND_SZ, L"\"%systemroot%\\notepad.exe\",0");
    return TRUE;
}
