/*
 * Collects version facts about the panel, the unit and the system and shows them as one formatted
 * report beside a home page link. OnInitDialog sets up the link and the mark, then calls
 * BuildVersionReport, which gathers the facts into ReportValues, has FormatReport join them and
 * then applies colours, tabs and headings to the finished text. The helpers turn a missing file,
 * device or firmware answer into text, possibly empty, so the page still opens.
 */
#include "SornaZ12Cpl/SornaZ12PageAbout.h"

#include "desktop-utilities/QVLocalize.h"
#include "platform/automation/dispatch_error.h"
#include "platform/base/environment.h"
#include "platform/base/wide_stdio.h"
#include "platform/ui/framework/win_app.h"
#include "skin-kit/CoolColors.h"

#include <cwctype>
#include <vector>

namespace {

constexpr const wchar_t* kModel = L"ZK32";
constexpr const wchar_t* kPanelFile = L"ZK32CP.EXE";
constexpr const wchar_t* kDriverFile = L"ZK3XWDM.SYS";
constexpr const wchar_t* kAsioFile = L"ZK3XASIO.DLL";
constexpr const wchar_t* kSettings = L"Settings";
constexpr const wchar_t* kHomePageEntry = L"HomePage";

constexpr UINT IDS_VERSION = 161;
constexpr UINT IDS_PAGE_TITLE = 171;
constexpr UINT IDS_LINK_TEXT = 172;

constexpr int kPanelVersionCapacity = 512;
constexpr int kFieldCapacity = 520;
constexpr DWORD kFolderCapacity = 264;

constexpr const wchar_t* kReportFormat = L"\n            %s\n\n"
                                         L"            Control Panel: \t%s %s\t(%s)\n"
                                         L"            Driver:     \t\t%s %s\n"
                                         L"            Asio:       \t\t%s %s\n"
                                         L"            Firmware:   \t\t%s %s\n\n"
                                         L"            System Information\n\n"
                                         L"            Windows:    \t%s\n"
                                         L"            DirectX:    \t\t%s %s\n"
                                         L"            Wave Mapper:\t%s\t(Playback)\n"
                                         L"            Wave Mapper:\t%s\t(Record)\n\n";

std::wstring Upper(std::wstring text) {
    for (auto& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Runs the format twice: once to measure, once to write into a buffer of that length plus one for
// the terminator, so long values aren't cut. The arguments go to C varargs, so strings must be
// passed as c_str(); a format error gives an empty text.
std::wstring Formatted(const wchar_t* format, auto... arguments) {
    const int length = _scwprintf(format, arguments...);
    if (length < 0)
        return {};
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    swprintf_s(text.data(), text.size(), format, arguments...);
    return text.data();
}

} // namespace

CSornaZ12PageAbout::CSornaZ12PageAbout(PanelContext& context)
    : CCoolPropertyPage(IDD), m_context(context) {}

CSornaZ12PageAbout::~CSornaZ12PageAbout() = default;

void CSornaZ12PageAbout::DoDataExchange(CDataExchange* dx) {
    CCoolPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_REPORT, m_report);
    DDX_Control(dx, IDC_COLOUR_SOURCE, m_colourSource);
    DDX_Control(dx, IDC_HOMEPAGE_LINK, m_link);
    DDX_Control(dx, IDC_MARK_HIDDEN, m_markHidden);
    DDX_Control(dx, IDC_MARK, m_mark);
}

BOOL CSornaZ12PageAbout::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();

    // Off and on again, so that the link fits its text (and font) at once.
    m_link.ModifyLinkStyle(CQVHyperLink::LinkAutoSize, 0, FALSE);
    m_link.ModifyLinkStyle(0, CQVHyperLink::LinkAutoSize, TRUE);
    // Always set: the link took its template text as address, and an empty
    // setting must leave it none.
    CWinApp* app = AfxGetApp();
    const std::wstring homePage =
        app != nullptr ? app->GetProfileString(kSettings, kHomePageEntry, L"") : std::wstring();
    m_link.SetURL(homePage);
    const COLORREF text = m_colourSource.Color(COOL_TEXT);
    CQVHyperLink::SetLinkColours(text, text, text, m_colourSource.Color(COOL_TEXT_LIGHT));
    m_link.Invalidate();

    m_markHidden.ShowWindow(SW_HIDE);
    m_mark.m_crTransparent = kMarkKey;
    RECT rect{};
    m_mark.GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates while MoveWindow on a child takes the parent's,
    // hence the conversion first. The mark then moves 60 left and 14 down and keeps its size.
    ScreenToClient(&rect);
    m_mark.MoveWindow(rect.left - kMarkShiftLeft, rect.top + kMarkShiftDown, rect.right - rect.left,
                      rect.bottom - rect.top);

    BuildVersionReport();
    return TRUE;
}

std::wstring CSornaZ12PageAbout::FormatReport(const ReportValues& v) {
    // Eleven values fill fifteen places because the version word is used five times.
    return Formatted(kReportFormat, v.model.c_str(), v.version.c_str(), v.panel.c_str(),
                     v.panelFile.c_str(), v.version.c_str(), v.driver.c_str(), v.version.c_str(),
                     v.asio.c_str(), v.version.c_str(), v.firmware.c_str(), v.windows.c_str(),
                     v.version.c_str(), v.directX.c_str(), v.playback.c_str(), v.record.c_str());
}

std::wstring CSornaZ12PageAbout::FirmwareText(std::uint32_t version) {
    return Formatted(L"%i.%02i.%02i.%02i", static_cast<int>((version >> 24) & 0xFF),
                     static_cast<int>((version >> 16) & 0xFF),
                     static_cast<int>((version >> 8) & 0xFF), static_cast<int>(version & 0xFF));
}

std::wstring CSornaZ12PageAbout::FileLine(const std::wstring& folder, const wchar_t* fileName) {
    const std::wstring path = folder + L"\\" + fileName;
    wchar_t version[kFieldCapacity] = {};
    if (GetFileVersionString(version, kFieldCapacity, path.c_str()))
        return std::wstring(version) + L"\t(" + Upper(fileName) + L")";
    return L"unknown. (" + Upper(fileName) + L" not found.)";
}

std::wstring CSornaZ12PageAbout::ExpandVariable(const wchar_t* variable) {
    wchar_t folder[kFolderCapacity] = {};
    const DWORD length = ExpandEnvironmentStringsW(variable, folder, kFolderCapacity);
    // The returned length counts the terminator. A value above the capacity is the size that would
    // have been needed, so the buffer can't be used; 264 itself still fits.
    if (length == 0 || length > kFolderCapacity)
        return {};
    return folder;
}

std::wstring CSornaZ12PageAbout::CommonFilesFolder(Expansion expand) {
    // Unknown on a 32-bit system: the variable comes back unexpanded.
    const wchar_t* wow = L"%CommonProgramFiles(x86)%";
    std::wstring folder = expand(wow);
    if (folder.empty() || folder == wow)
        folder = expand(L"%CommonProgramFiles%");
    return folder;
}

std::wstring CSornaZ12PageAbout::FirmwareField() {
    const std::uint32_t device = m_context.devices.currentDevice;
    if (device == 0)
        return L"no device";
    // Caught here because the exception would otherwise end OnInitDialog halfway, before the
    // report is set.
    try {
        return FirmwareText(m_context.service.GetFWVersion(device));
    } catch (const zk3x::automation::DispatchError&) {
        return {}; // the page opens with the field empty
    }
}

// Needs the controls attached, so OnInitDialog calls it after the base class has done the data
// exchange. The text must be in the control before the selection-based formats are applied,
// because those act on characters already there.
void CSornaZ12PageAbout::BuildVersionReport() {
    CQVLocalize& texts = m_context.texts;
    SetWindowText(texts.GetString(IDS_PAGE_TITLE).c_str());
    m_link.SetLinkText(texts.GetString(IDS_LINK_TEXT));

    ReportValues values;
    values.model = kModel;
    values.version = texts.GetString(IDS_VERSION);
    values.panelFile = kPanelFile;
    wchar_t panel[kPanelVersionCapacity] = {};
    GetFileVersionString(panel, kPanelVersionCapacity, nullptr);
    values.panel = panel;

    wchar_t windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    values.driver = FileLine(std::wstring(windowsFolder) + L"\\system32\\drivers", kDriverFile);
    values.asio = FileLine(CommonFilesFolder() + L"\\KORVEL\\ZK3X\\common", kAsioFile);
    values.firmware = FirmwareField();

    wchar_t field[kFieldCapacity] = {};
    GetWindowsVersionString(field, kFieldCapacity);
    values.windows = field;
    // Clears the Windows text, so a DirectX query that writes nothing leaves its field empty
    // instead of repeating it.
    field[0] = 0;
    GetDirectXVersionString(field, kFieldCapacity);
    values.directX = field;
    wchar_t playback[kFieldCapacity] = {}, record[kFieldCapacity] = {};
    GetWaveDeviceNames(playback, kFieldCapacity, record, kFieldCapacity);
    values.playback = playback;
    values.record = record;

    m_report.SetWindowText(FormatReport(values).c_str());
    m_report.SetReadOnly(TRUE);

    m_report.SetBackgroundColor(FALSE, m_colourSource.Color(COOL_LUM_DARK));
    CHARFORMAT2W character{};
    character.cbSize = sizeof character;
    // The rich edit takes over just the members named in dwMask. The height is in twips, 20 to a
    // point, so 230 is 11.5 points.
    character.dwMask = CFM_SIZE | CFM_COLOR;
    character.yHeight = kTextSize;
    character.crTextColor = m_colourSource.Color(COOL_LUM_LIGHTER);
    m_report.SetDefaultCharFormat(character);
    m_colourSource.ShowWindow(SW_HIDE);

    PARAFORMAT2 paragraph{};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_STARTINDENT | PFM_TABSTOPS;
    paragraph.dxStartIndent = 0;
    paragraph.cTabCount = 2;
    paragraph.rgxTabs[0] = kTabStops[0];
    paragraph.rgxTabs[1] = kTabStops[1];
    // Paragraph formats apply to the selected paragraphs, so the whole text is selected first; -1
    // stands for its end.
    m_report.SetSel(0, -1);
    m_report.SetParaFormat(paragraph);

    // The model's line and "System Information" with the empty line after it.
    for (const auto& [first, end] : {std::pair{1, 2}, std::pair{8, 10}}) {
        m_report.SetSel(m_report.LineIndex(first), m_report.LineIndex(end));
        CHARFORMAT2W bold{};
        bold.cbSize = sizeof bold;
        bold.dwMask = CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        m_report.SetSelectionCharFormat(bold);
        PARAFORMAT2 centred{};
        centred.cbSize = sizeof centred;
        centred.dwMask = PFM_ALIGNMENT;
        centred.wAlignment = PFA_CENTER;
        m_report.SetParaFormat(centred);
    }
    // Drops the selection left by the last heading and puts the caret at the start.
    m_report.SetSel(0, 0);
}
