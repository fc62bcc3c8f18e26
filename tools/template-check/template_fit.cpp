/*
 * Finds dialog captions that are too big by building each dialog for real and letting DrawText
 * measure the text in the control's own font. CheckTemplates collects the built-in strings, parses
 * each dialog entry and passes it to CheckDialog, which puts translations into the template before
 * the window is made and then reads the captions back from the controls. CaptionRoom decides from
 * class and style how much space a caption has and whether it is measured at all. A template that
 * can't be parsed or created lands in the same list, with control -1. No state is kept between
 * calls.
 */
#include "tools/template-check/template_fit.h"

#include "platform/base/wide_string.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/profile.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/string_table.h"

#include <cwctype>
#include <optional>

namespace zk3x::templatecheck {

namespace {

// The three styles are the values 0x4000, 0x8000 and 0xC000 of one two-bit field, so a nonzero
// result under the mask means one of them.
constexpr DWORD kEllipsisMask = 0xC000; // SS_ENDELLIPSIS, SS_PATHELLIPSIS, SS_WORDELLIPSIS

// A caption as the user reads it, for matching a template's text to a
// built-in string: mnemonic marks dropped, case and outer blanks ignored.
std::wstring Comparable(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size() && text[i + 1] != L'&')
            continue;
        // A doubled mark stands for one literal ampersand: the index moves to the second, so "A &&
        // B" compares as "A & B", while "&Mute" has already lost its mark above.
        if (text[i] == L'&')
            ++i;
        out.push_back(static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[i]))));
    }
    const auto first = out.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    return out.substr(first, out.find_last_not_of(L" \t") - first + 1);
}

// The program's built-in strings, whatever their language.
std::map<UINT, std::wstring> BuiltInStrings(const shell::ResourceContainer& resources) {
    std::map<UINT, std::wstring> strings;
    for (const auto& entry : resources.Entries()) {
        // String blocks are numbered from 1, so a block 0 would make the id computed below wrap
        // around.
        if (entry.type.IsNamed() || entry.type.number != shell::kTypeString ||
            entry.name.IsNamed() || entry.name.number == 0)
            continue;
        const auto block = shell::DecodeStringBlock(entry.data);
        // A block holds 16 consecutive ids: slot 8 of block 13 is (13 - 1) * 16 + 8 = 200. Empty
        // slots are ids without a string. If an id occurs in several languages, the first one
        // found stays.
        for (UINT i = 0; i < 16; ++i)
            if (!block[i].empty())
                strings.emplace((entry.name.number - 1u) * 16u + i, block[i]);
    }
    return strings;
}

// Finds the translation through the caption's text, since a template doesn't say which string id
// it matches. Nullopt means the caption stays as it is.
std::optional<std::wstring> Translated(const std::wstring& text,
                                       const std::map<UINT, std::wstring>& builtIn,
                                       const Translations& translations) {
    const std::wstring wanted = Comparable(text);
    if (wanted.empty())
        return std::nullopt;
    for (const auto& [id, original] : builtIn) {
        if (Comparable(original) != wanted)
            continue;
        // Several ids may share one text; an id without a translation is passed over and the
        // search goes on, so the lowest translated id wins.
        if (auto it = translations.find(id); it != translations.end())
            return it->second;
    }
    return std::nullopt;
}

// TRUE for WM_INITDIALOG leaves the first focus to the dialog manager; FALSE leaves the other
// messages to its default handling.
INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The room a standard control gives its caption and the DrawText format it
// draws with; nullopt for controls whose text is content, not a caption.
struct Room {
    RECT area{};
    UINT format = 0;
};

// Starts from the whole client area and narrows it by button kind. The font metrics matter just
// for a group box, whose caption is one text line high.
std::optional<Room> CaptionRoom(HWND control, const RECT& client, TEXTMETRICW metrics) {
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    // Class names are compared without regard to case, and Comparable gives them in capitals.
    const std::wstring cls = Comparable(className);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    Room room;
    room.area = client;
    if (cls == L"BUTTON") {
        // The kinds are numbers in a shared field, not separate flags, so they are masked out and
        // compared for equality.
        const DWORD type = style & BS_TYPEMASK;
        if (style & (BS_BITMAP | BS_ICON) || type == BS_OWNERDRAW || type == BS_USERBUTTON)
            return std::nullopt;
        const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        room.format = lines;
        const bool checkLike = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                               type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
                               type == BS_3STATE || type == BS_AUTO3STATE;
        if (type == BS_GROUPBOX) {
            // The caption sits in the top edge between the corners.
            room.area =
                RECT{client.left + 8, client.top, client.right - 8, client.top + metrics.tmHeight};
            room.format = DT_SINGLELINE;
        } else if (checkLike && !(style & BS_PUSHLIKE)) {
            const int indicator =
                controls::button::kIndicatorSize + controls::button::kIndicatorGap;
            if (style & BS_LEFTTEXT)
                room.area.right -= indicator;
            else
                room.area.left += indicator;
        } else {
            // Inside the push button's two edges (and the default frame).
            room.area = RECT{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
        }
        return room;
    }
    if (cls == L"STATIC") {
        const DWORD type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE &&
            type != SS_LEFTNOWORDWRAP)
            return std::nullopt;
        if (style & kEllipsisMask)
            return std::nullopt; // shortened on purpose
        // SS_CENTERIMAGE keeps the text on one line, as do SS_SIMPLE and SS_LEFTNOWORDWRAP. With
        // SS_NOPREFIX an ampersand is drawn and so has to count in the width.
        const bool wraps =
            (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && !(style & SS_CENTERIMAGE);
        room.format = (wraps ? DT_WORDBREAK : DT_SINGLELINE) | DT_EXPANDTABS |
                      ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        return room;
    }
    return std::nullopt;
}

// Captions longer than 1023 characters are cut to the buffer, and the cut text is what gets
// measured.
std::wstring TextOf(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

// Takes the template by value because it changes the style and the captions before creating the
// window.
void CheckDialog(WORD id, shell::DialogTemplate t, const std::map<UINT, std::wstring>& builtIn,
                 const Translations& translations, std::vector<Misfit>& misfits) {
    // Laid out off screen, shown to nobody; controls of classes this
    // process doesn't know are left out rather than failing the dialog.
    t.style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP | DS_NOFAILCREATE;
    for (auto& item : t.items)
        if (!item.text.isOrdinal)
            if (auto text = Translated(item.text.name, builtIn, translations))
                item.text.name = *text;
    HWND dialog = dialogs::CreateDialogFromTemplate(nullptr, t, nullptr, QuietProc, 0);
    if (dialog == nullptr) {
        misfits.push_back(Misfit{id, -1, L"(the dialog could not be made)", {}, {}});
        return;
    }
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        const std::wstring text = TextOf(control);
        // A leading 0xFFFF marks a resource number in place of text, so there is no caption to
        // measure.
        if (text.empty() || text[0] == wchar_t(0xFFFF))
            continue;
        RECT client{};
        GetClientRect(control, &client);
        gdi::Owned<HDC> dc(CreateCompatibleDC(nullptr));
        // A control that answers null uses the system font, which is then selected for measuring.
        auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        HGDIOBJ previous =
            SelectObject(dc.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.Get(), &metrics);
        if (auto room = CaptionRoom(control, client, metrics)) {
            const int width = room->area.right - room->area.left;
            const int height = room->area.bottom - room->area.top;
            // The width goes in as the limit for wrapping. Wrapped text then grows downwards, and
            // a single line or an overlong word pushes the right edge out past it.
            RECT measured{0, 0, width, 0};
            DrawTextW(dc.Get(), text.c_str(), -1, &measured, room->format | DT_CALCRECT);
            const SIZE needed{measured.right - measured.left, measured.bottom - measured.top};
            // One line is centred on the whole control and may use its
            // height; wrapped lines must fit below one another.
            const int tall = (room->format & DT_SINGLELINE) ? client.bottom - client.top : height;
            if (needed.cx > width || needed.cy > tall)
                misfits.push_back(
                    Misfit{id, GetDlgCtrlID(control), text, needed, SIZE{width, height}});
        }
        // The old font goes back before the DC is deleted at the end of the round, so the
        // control's font isn't left selected in it.
        SelectObject(dc.Get(), previous);
    }
    DestroyWindow(dialog);
}

} // namespace

// Reads in two steps: a null key name returns the names of the section's keys, then each value is
// fetched by its key.
Translations ReadLanguageFile(const std::filesystem::path& file) {
    Translations texts;
    const std::wstring name = file.wstring();
    std::wstring keys(64 * 1024, L'\0');
    const DWORD length = GetPrivateProfileStringW(L"Strings", nullptr, L"", keys.data(),
                                                  static_cast<DWORD>(keys.size()), name.c_str());
    keys.resize(length);
    for (std::size_t at = 0; at < keys.size();) {
        // The names are separated by null characters: in "200", null, "0xc9" the first ends at 3
        // and the next starts at 4. A last name without a terminator is taken up to the end.
        const std::size_t end = keys.find(L'\0', at);
        const std::wstring key = keys.substr(at, end == std::wstring::npos ? end : end - at);
        at = end == std::wstring::npos ? keys.size() : end + 1;
        if (key.empty())
            continue;
        wchar_t* rest = nullptr;
        const bool hex = key.size() > 2 && key[0] == L'0' && (key[1] == L'x' || key[1] == L'X');
        // The base is chosen by hand because base 0 would read a leading zero as octal; here "010"
        // is 10 and "0xc9" is 201.
        const unsigned long id = std::wcstoul(key.c_str() + (hex ? 2 : 0), &rest, hex ? 16 : 10);
        // The number must use up the whole key and fit the 16 bits of a string id, so "12a" and
        // 70000 are skipped.
        if (rest == nullptr || *rest != L'\0' || id > 0xFFFF)
            continue;
        std::wstring value(4096, L'\0');
        const DWORD got = GetPrivateProfileStringW(L"Strings", key.c_str(), L"", value.data(),
                                                   static_cast<DWORD>(value.size()), name.c_str());
        value.resize(got);
        // If "200" and "0xc8" both occur, they name the same id and the first one listed is kept.
        texts.emplace(static_cast<UINT>(id), value);
    }
    return texts;
}

std::vector<Misfit> CheckTemplates(const shell::ResourceContainer& resources,
                                   const Translations& translations, const std::wstring& face) {
    std::vector<Misfit> misfits;
    const auto builtIn = BuiltInStrings(resources);
    for (const auto& entry : resources.Entries()) {
        if (entry.type.IsNamed() || entry.type.number != shell::kTypeDialog || entry.name.IsNamed())
            continue;
        auto t = shell::ParseDialogTemplate(entry.data);
        if (!t) {
            // A damaged template is reported and the remaining dialogs are still checked.
            misfits.push_back(Misfit{entry.name.number, -1, L"(a damaged template)", {}, {}});
            continue;
        }
        // A template without a font entry has no typeface to replace and keeps the default font.
        if (!face.empty() && t->HasFont())
            t->typeface = face;
        CheckDialog(entry.name.number, std::move(*t), builtIn, translations, misfits);
    }
    return misfits;
}

// An entry for a whole dialog prints as control -1 with both sizes 0 x 0.
std::string Describe(const Misfit& m) {
    return "dialog " + std::to_string(m.dialog) + ", control " + std::to_string(m.control) +
           ": \"" + base::ToUtf8(m.text) + "\" needs " + std::to_string(m.needed.cx) + " x " +
           std::to_string(m.needed.cy) + " pixels, has " + std::to_string(m.room.cx) + " x " +
           std::to_string(m.room.cy);
}

} // namespace zk3x::templatecheck
