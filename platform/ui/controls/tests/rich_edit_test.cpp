/*
 * Drives rich edit controls with window messages and reads the outcome back through other
 * messages, or from a bitmap for painting. Positions are character indices in which a paragraph
 * break counts as one, so line numbers are turned into indices before a line is selected.
 * Character and paragraph formats mostly go to the current selection, so the order of select, then
 * set or get, matters throughout.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/rich_edit.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

// Read-only stops typing, not messages: a test still replaces the selection in a control of this
// style.
constexpr DWORD kReport = ES_MULTILINE | ES_READONLY | WS_VSCROLL;

// The version report's shape: a blank line, the model, a blank line, four
// version lines, a blank line, the system heading, a blank line, four more.
const wchar_t* const kReportText =
    L"\n            ZK32\n\n            Control Panel: \tVERSION 1.00.00.01 ZK32CP.EXE\t(x)\n"
    L"            Driver:     \t\tVERSION 1\n            Asio:       \t\tVERSION 2\n"
    L"            Firmware:   \t\tVERSION 1.02.03.04\n\n            System Information\n\n"
    L"            Windows:    \tLinux\n            DirectX:    \t\tVERSION n.a.\n"
    L"            Wave Mapper:\tdefault\t(Playback)\n            Wave "
    L"Mapper:\tdefault\t(Record)\n\n";

// The report has 15 breaks and so 16 lines, the last one empty. A caller counts on that number, so
// no line may wrap at this width.
HWND MakeReport(ItemParent& parent, const wchar_t* className = L"RichEdit20A") {
    HWND edit = parent.Child(className, kReport, 1002, 0, 0, 735, 315);
    ::SetWindowTextW(edit, kReportText);
    return edit;
}

// Gives the index of the line's first character, or -1 if there is no such line.
LRESULT LineIndex(HWND edit, int line) {
    return ::SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
}

TEST(RichEdit, LineIndicesCountOneCharacterPerBreakWhateverTheLineEnds) {
    ItemParent parent;
    for (const wchar_t* className : {L"RichEdit20A", L"RichEdit20W"}) {
        HWND edit = parent.Child(className, kReport, 1002, 0, 0, 400, 200);
        ASSERT_NE(edit, nullptr);
        ::SetWindowTextW(edit, L"one\r\ntwo\nthree\r\rfive");
        EXPECT_EQ(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 5);
        // "one" is 0 to 2 with its break at 3, so "two" starts at 4 and "three" at 8. The break at
        // 13 is followed by the empty line at 14, and "five" starts at 15.
        struct Case {
            int line;
            LRESULT index;
        } cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 14}, {4, 15}, {5, -1}};
        for (const auto& c : cases)
            EXPECT_EQ(LineIndex(edit, c.line), c.index) << c.line;
        EXPECT_EQ(::SendMessageW(edit, EM_LINEFROMCHAR, 9, 0), 2);
        EXPECT_EQ(::SendMessageW(edit, EM_LINEFROMCHAR, 13, 0), 2); // the break ends its line
        // Index 19 is the end of the text, one past the last letter, and still belongs to the last
        // line.
        EXPECT_EQ(::SendMessageW(edit, EM_LINEFROMCHAR, 19, 0), 4);
        // EM_LINELENGTH takes a character index, not a line number; 8 is where "three" starts.
        EXPECT_EQ(::SendMessageW(edit, EM_LINELENGTH, 8, 0), 5);
        // The text reads back with CR LF breaks.
        EXPECT_EQ(::GetWindowTextLengthW(edit), 23);
        wchar_t buffer[32] = {};
        ::GetWindowTextW(edit, buffer, 32);
        EXPECT_STREQ(buffer, L"one\r\ntwo\r\nthree\r\n\r\nfive");
    }
}

// Formats go on in layers: size and colour, tab stops, then bold and centring for the headings.
// Each step names just its own fields in dwMask and must leave the earlier ones alone.
TEST(RichEdit, TheVersionReportGetsItsFormatsLineByLine) {
    ItemParent parent;
    HWND edit = MakeReport(parent);
    ::SendMessageW(edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(20, 30, 40)));
    CHARFORMAT2W base{};
    base.cbSize = sizeof(base);
    base.dwMask = CFM_SIZE | CFM_COLOR;
    // In twips, so 11.5 points. The text is already there when this default is set, and the checks
    // below expect it to take the format.
    base.yHeight = 230;
    base.crTextColor = RGB(200, 220, 240);
    ::SendMessageW(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&base));
    PARAFORMAT2 para{};
    para.cbSize = sizeof(para);
    para.dwMask = PFM_STARTINDENT | PFM_TABSTOPS;
    para.cTabCount = 2;
    para.rgxTabs[0] = 2100;
    para.rgxTabs[1] = 3500;
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
    EXPECT_EQ(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 16);
    for (auto [first, last] : {std::pair{1, 2}, std::pair{8, 10}}) {
        CHARRANGE range{static_cast<LONG>(LineIndex(edit, first)),
                        static_cast<LONG>(LineIndex(edit, last))};
        ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W bold{};
        bold.cbSize = sizeof(bold);
        bold.dwMask = CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        ::SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
        PARAFORMAT2 centre{};
        centre.cbSize = sizeof(centre);
        centre.dwMask = PFM_ALIGNMENT;
        centre.wAlignment = PFA_CENTER;
        ::SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&centre));
    }
    ::SendMessageW(edit, EM_SETSEL, 0, 0);

    struct Case {
        int line;
        bool bold;
        WORD alignment;
    } cases[] = {{0, false, PFA_LEFT},  {1, true, PFA_CENTER}, {2, false, PFA_LEFT},
                 {3, false, PFA_LEFT},  {8, true, PFA_CENTER}, {9, false, PFA_CENTER},
                 {10, false, PFA_LEFT}, {13, false, PFA_LEFT}};
    for (const auto& c : cases) {
        const auto start = static_cast<LONG>(LineIndex(edit, c.line));
        // One character is enough to ask for a line's formats; on a blank line it is the break
        // itself.
        CHARRANGE one{start, start + 1};
        ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        ::SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        // Blank lines are checked for their paragraph format alone.
        if (c.line != 9 && c.line != 0 && c.line != 2) {
            EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, c.bold) << "line " << c.line;
            EXPECT_EQ(format.yHeight, 230) << "line " << c.line;
            EXPECT_EQ(format.crTextColor, RGB(200, 220, 240));
        }
        // The headings must still report both tab stops, although they were centred afterwards.
        PARAFORMAT2 got{};
        got.cbSize = sizeof(got);
        ::SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
        EXPECT_EQ(got.wAlignment, c.alignment) << "line " << c.line;
        ASSERT_EQ(got.cTabCount, 2);
        EXPECT_EQ(got.rgxTabs[0], 2100);
        EXPECT_EQ(got.rgxTabs[1], 3500);
    }
    // The same tab stops, in twips, on a short line: 2100 and 3500 twips are
    // 140 and 233 pixels from the left margin; past them every 720 twips.
    ::SetWindowTextW(edit, L"a\tb\tc\td\te");
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
    // A pixel is 15 twips at 96 dots per inch: 3500 / 15 gives 233 and 720 / 15 gives 48. The
    // added 1 is the left margin. Index 2 is "b", the character after the first tab.
    struct Stop {
        int cp;
        LONG x;
    } stops[] = {{2, 1 + 140}, {4, 1 + 233}, {6, 1 + 233 + 48}, {8, 1 + 233 + 96}};
    for (const auto& stop : stops) {
        // A rich edit takes the point in wParam and the character index in lParam; a plain edit
        // returns the position instead.
        POINT at{};
        ::SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), stop.cp);
        EXPECT_EQ(at.x, stop.x) << stop.cp;
    }
}

// Inserted text has no format of its own and takes that of the character before it, here the bold
// "c".
TEST(RichEdit, ReplacingTheSelectionTakesTheFormatBeforeIt) {
    ItemParent parent;
    HWND edit = parent.Child(L"RichEdit20W", kReport, 1002, 0, 0, 400, 200);
    ::SetWindowTextW(edit, L"abc");
    ::SendMessageW(edit, EM_SETSEL, 0, 3);
    CHARFORMAT2W bold{};
    bold.cbSize = sizeof(bold);
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    ::SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
    ::SendMessageW(edit, EM_SETSEL, 3, 3);
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"de\nf"));
    // Starts at a position the text does not have, so a control that writes nothing fails. Three
    // old and four new characters put the caret at 7.
    DWORD from = 9;
    DWORD to = 9;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 7u);
    EXPECT_EQ(to, 7u);
    EXPECT_EQ(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 2);
    ::SendMessageW(edit, EM_SETSEL, 0, 7);
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    ::SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_NE(format.dwMask & CFM_BOLD, 0u); // the same over the whole selection
    EXPECT_NE(format.dwEffects & CFE_BOLD, 0u);
    // A selection over both formats reports the effect as mixed.
    ::SetWindowTextW(edit, L"xy");
    ::SendMessageW(edit, EM_SETSEL, 0, 1);
    ::SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
    ::SendMessageW(edit, EM_SETSEL, 0, 2);
    ::SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // The bit is clear only if "y" is plain, so new window text must not keep the bold of the text
    // it replaces.
    EXPECT_EQ(format.dwMask & CFM_BOLD, 0u);
}

TEST(RichEdit, LongLinesWrapAtBlanksAndCountAsLines) {
    ItemParent parent;
    HWND edit = parent.Child(L"RichEdit20W", kReport & ~WS_VSCROLL, 1002, 0, 0, 80, 200);
    ::SetWindowTextW(edit, L"word word word word word word");
    const auto lines = ::SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 1);
    // A word and its blank take five characters, so words start at multiples of 5. A line that
    // began inside a word or at a blank would leave a remainder.
    for (int line = 1; line < lines; ++line) {
        const auto start = LineIndex(edit, static_cast<int>(line));
        EXPECT_EQ(start % 5, 0) << line; // every line starts at a word
    }
}

TEST(RichEdit, PaintsItsBackgroundAndTextColourIntoTheGivenContext) {
    ItemParent parent;
    HWND edit = parent.Child(L"RichEdit20W", kReport & ~WS_VSCROLL, 1002, 0, 0, 120, 40);
    ::SetWindowTextW(edit, L"MMMM");
    ::SendMessageW(edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(0, 0, 128)));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR | CFM_SIZE;
    format.crTextColor = RGB(255, 255, 0);
    format.yHeight = 300;
    ::SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen context because a new memory context holds a monochrome bitmap, and one
    // compatible with that would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 120, 40);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    // Near the bottom right corner, beyond the four letters, where just the background shows.
    EXPECT_EQ(::GetPixel(memory, 110, 35), RGB(0, 0, 128));
    // Counts exact matches only. Pixels blended at the edges of letters do not match, hence a
    // lower limit and not a fixed count.
    int yellow = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            yellow += ::GetPixel(memory, x, y) == RGB(255, 255, 0) ? 1 : 0;
    EXPECT_GT(yellow, 20);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

// The table is one sequence: each request starts from the offset the one before it left.
TEST(RichEdit, ScrollRequestsAndTheWheelMoveByLinesAndPagesWithinTheText) {
    ItemParent parent;
    HWND edit = parent.Child(RICHEDIT_CLASSW, kReport, 1003, 0, 0, 300, 120);
    std::wstring text;
    // The break goes before each line but the first; one at the end would add a 41st, empty line.
    for (int i = 0; i < 40; ++i)
        text += (i > 0 ? L"\r\nline " : L"line ") + std::to_wstring(i);
    ::SetWindowTextW(edit, text.c_str());
    ASSERT_EQ(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 40);
    auto y = [&](int line) {
        POINT at{};
        ::SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), LineIndex(edit, line));
        return static_cast<int>(at.y);
    };
    // The first line sits at 0 when nothing is scrolled, so its negated position is the scroll
    // offset in pixels.
    auto offset = [&] { return -y(0); };
    const int height = y(1) - y(0);
    ASSERT_GT(height, 0);
    RECT client{};
    ::GetClientRect(edit, &client);
    const int page = static_cast<int>(client.bottom);
    // The furthest offset puts the bottom of the last line at the bottom edge.
    const int end = 40 * height - page;
    // Otherwise a line down and a page down would be stopped at the end, and the sums in the table
    // would not hold.
    ASSERT_GT(end, height + page);
    // The thumb position is a pixel offset, so 7 gives 7, and SB_ENDSCROLL moves nothing. Requests
    // past either end leave the offset at that end.
    struct Scroll {
        WORD code;
        WORD thumb;
        int offset;
    } scrolls[] = {
        {SB_LINEDOWN, 0, height}, {SB_PAGEDOWN, 0, height + page},
        {SB_LINEUP, 0, page},     {SB_THUMBTRACK, 7, 7},
        {SB_ENDSCROLL, 0, 7},     {SB_BOTTOM, 0, end},
        {SB_LINEDOWN, 0, end},    {SB_TOP, 0, 0},
        {SB_PAGEUP, 0, 0},
    };
    for (const auto& s : scrolls) {
        ::SendMessageW(edit, WM_VSCROLL, MAKEWPARAM(s.code, s.thumb), 0);
        EXPECT_EQ(offset(), s.offset) << "code " << s.code;
    }
    ::SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    // One notch moves three lines. The distance is the signed high word of wParam, negative
    // towards the end of the text.
    EXPECT_EQ(offset(), 3 * height);
    ::SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    EXPECT_EQ(offset(), 0);
}

TEST(RichEdit, TextRangesAndTheSelectedTextComeWithTheirTerminator) {
    ItemParent parent;
    HWND edit = parent.Child(RICHEDIT_CLASSW, kReport, 1004, 0, 0, 300, 120);
    ::SetWindowTextW(edit, L"one\r\ntwo");
    wchar_t buffer[16];
    // The buffer is filled with marks first, so a missing terminator shows as trailing marks. The
    // returned length leaves the terminator out.
    auto range = [&](LONG from, LONG to) {
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        TEXTRANGEW request{};
        request.chrg.cpMin = from;
        request.chrg.cpMax = to;
        request.lpstrText = buffer;
        const LRESULT length =
            ::SendMessageW(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
        return std::make_pair(length, std::wstring(buffer));
    };
    // The paragraph break counts as one character.
    EXPECT_EQ(range(2, 5), std::make_pair(LRESULT{3}, std::wstring(L"e\rt")));
    // A cpMax of -1 stands for the end of the text.
    EXPECT_EQ(range(4, -1), std::make_pair(LRESULT{3}, std::wstring(L"two")));
    // A reversed range copies no characters but must still write the terminator.
    EXPECT_EQ(range(5, 2), std::make_pair(LRESULT{0}, std::wstring()));

    ::SendMessageW(edit, EM_SETSEL, 1, 6);
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(::SendMessageW(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::wstring(buffer), L"ne\rtw");
    // Without a buffer the message just returns the length.
    EXPECT_EQ(::SendMessageW(edit, EM_GETSELTEXT, 0, 0), 5);
}

} // namespace
} // namespace zk3x::controls::item_testing
