// The sheet's About page: a version report (the model, the control panel's,
// driver's, ASIO driver's and unit's versions, the system, DirectX and the
// preferred wave devices) in a read-only rich edit, and a link to the
// maker's home page, whose address is the "HomePage" setting (empty: the
// link opens nothing).
//
// The report is built once, when the page is first shown (the sheet makes
// the page at its first visit); a unit plugged in later keeps the old
// firmware line until the page is made again. A fact that can't be read
// leaves its field empty; the page always opens. User-interface thread only.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "desktop-utilities/QVHyperLink.h"
#include "desktop-utilities/QVSystemInfo.h"
#include "platform/ui/framework/rich_edit_ctrl.h"
#include "skin-kit/CoolPropertyPage.h"
#include "skin-kit/CoolStatic.h"

#include <cstdint>
#include <string>

class CSornaZ12PageAbout : public CCoolPropertyPage, public CQVSystemInfo {
public:
    static constexpr UINT IDD = 136;

    // Control identifiers of template 136.
    static constexpr int IDC_REPORT = 1002;
    static constexpr int IDC_COLOUR_SOURCE = 1005;
    static constexpr int IDC_HOMEPAGE_LINK = 1006;
    static constexpr int IDC_MARK_HIDDEN = 1084;
    static constexpr int IDC_MARK = 1085;

    static constexpr COLORREF kMarkKey = RGB(166, 166, 166);
    static constexpr int kMarkShiftLeft = 60;
    static constexpr int kMarkShiftDown = 14;

    // The report's layout in the rich edit (twips).
    static constexpr LONG kTextSize = 230;
    static constexpr LONG kTabStops[2] = {2100, 3500};

    explicit CSornaZ12PageAbout(PanelContext& context);
    ~CSornaZ12PageAbout() override;

    BOOL OnInitDialog() override;
    // The page's title, the link's text and the report with its formats.
    void BuildVersionReport();

    // The report's text from its fifteen values: the model, then "VERSION"
    // and each version in turn, then the system's facts.
    struct ReportValues {
        std::wstring model, version, panel, panelFile, driver, asio, firmware, windows, directX,
            playback, record;
    };
    static std::wstring FormatReport(const ReportValues& values);
    // "1.02.03.04" from the highest byte down.
    static std::wstring FirmwareText(std::uint32_t version);
    // A driver or ASIO line: "<version>\t(<FILE>)" or "unknown. (<FILE> not
    // found.)".
    static std::wstring FileLine(const std::wstring& folder, const wchar_t* fileName);
    // The common program files folder the ASIO driver lives under, with
    // `expand` answering as ExpandEnvironmentStringsW does (an unknown
    // variable comes back as it was given).
    using Expansion = std::wstring (*)(const wchar_t* variable);
    static std::wstring CommonFilesFolder(Expansion expand = &ExpandVariable);
    static std::wstring ExpandVariable(const wchar_t* variable);

    CRichEditCtrl& Report() { return m_report; }
    CQVHyperLink& HomePageLink() { return m_link; }
    CCoolStatic& ColourSource() { return m_colourSource; }
    CCoolStatic& HiddenMark() { return m_markHidden; }
    CCoolStatic& Mark() { return m_mark; }

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    std::wstring FirmwareField();

    PanelContext& m_context;
    CRichEditCtrl m_report;
    CCoolStatic m_colourSource;
    CQVHyperLink m_link;
    CCoolStatic m_markHidden;
    CCoolStatic m_mark;
};
