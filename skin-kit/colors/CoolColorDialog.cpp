/*
 * Lets the user put together a set of five colours and a render mode and hands it to another
 * window by messages. OnInitDialog creates the controls beside OK and Cancel, and OnCommand passes
 * their notifications to the handlers. Choosing a set, a colour or the reflections changes
 * m_Current and the dialog's own skin together, because m_Current is what gets saved and the skin
 * is what is shown. ApplyColorsToWindow reads the skin, not m_Current, and needs no window of the
 * dialog's own, so EditColors calls it after the modal window has closed.
 */
#include "skin-kit/colors/CoolColorDialog.h"

#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolYPropertySheet.h"
#include "skin-kit/colors/CoolCDListDialog.h"
#include "skin-kit/colors/CoolCDNameDialog.h"

#include <ctime>

using namespace zk3x::skin::colors;

namespace {

std::function<std::int64_t()>& TimeSource() {
    static std::function<std::int64_t()> source;
    return source;
}

std::int64_t NowInSeconds() {
    if (TimeSource())
        return TimeSource()();
    return static_cast<std::int64_t>(std::time(nullptr));
}

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The dialog's own template: two buttons, the rest is made at run time.
std::vector<std::uint8_t> MakeTemplate() {
    zk3x::shell::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 0;
    t.y = 0;
    t.cx = 175;
    t.cy = 24;
    // The places given here are provisional and overlap (x 5 and 10, both 80 wide): OnInitDialog
    // moves both buttons, and the name dialog lays them out from the size of OK.
    for (WORD id : {WORD{IDOK}, WORD{IDCANCEL}}) {
        zk3x::shell::DialogItemTemplate item;
        item.id = id;
        item.windowClass = zk3x::shell::NameOrOrdinal::Ordinal(zk3x::shell::kAtomButton);
        item.text = zk3x::shell::NameOrOrdinal::Text(L"");
        item.style = kChildStyle;
        item.x = static_cast<short>(id == IDOK ? 5 : 10);
        item.y = 5;
        item.cx = 80;
        item.cy = 14;
        t.items.push_back(item);
    }
    return zk3x::shell::EncodeDialogTemplate(t);
}

} // namespace

namespace zk3x::skin::colors::testing {
void SetTimeSource(std::function<std::int64_t()> seconds) {
    TimeSource() = std::move(seconds);
}
} // namespace zk3x::skin::colors::testing

// Midnight blue is the start value for a dialog without a window; OnInitDialog replaces it with
// the skin's own colours.
CCoolColorDialog::CCoolColorDialog(CWnd* parent) : CCoolDialog(parent), m_Template(MakeTemplate()) {
    m_Current = BuiltInSet(kMidnightBlue);
    BuildBuiltInSets();
}

CCoolColorDialog::~CCoolColorDialog() = default;

const DLGTEMPLATE* CCoolColorDialog::SharedTemplate() const {
    // Points into m_Template, so it is valid while this dialog lives and the bytes are left alone;
    // the name dialog keeps the pointer without a copy.
    return reinterpret_cast<const DLGTEMPLATE*>(m_Template.data());
}

INT_PTR CCoolColorDialog::DoModal() {
    InitModalIndirect(SharedTemplate(), m_pParentWnd);
    return CCoolDialog::DoModal();
}

BOOL CCoolColorDialog::CreateModeless(CWnd* parent) {
    return CreateIndirect(SharedTemplate(), parent != nullptr ? parent : m_pParentWnd);
}

void CCoolColorDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CCoolColorDialog::GetColorSet(std::uint32_t* words) const {
    if (words == nullptr)
        return FALSE;
    for (int i = 0; i < 6; ++i)
        words[i] = m_Current.Field(i);
    return TRUE;
}

void CCoolColorDialog::BuildBuiltInSets() {
    if (!m_pBuiltIn)
        m_pBuiltIn = std::make_unique<std::array<ColorSet, kBuiltInCount>>();
    auto& sets = *m_pBuiltIn;
    // The default set is the one stored under the program's file name; midnight blue takes its
    // place when there is none.
    sets[kDefaultSet] = m_Store.ReadDefaultSet(CCoolColorStore::ProgramFileName())
                            .value_or(BuiltInSet(kMidnightBlue));
    // Writes into the array through m_pBuiltIn, so the array has to exist by now.
    RandomizeSet();
    sets[kWindowsSet] = BuiltInSet(kMidnightBlue); // never applied from here
    for (int n = kMidnightBlue; n < kBuiltInCount; ++n)
        sets[static_cast<std::size_t>(n)] = BuiltInSet(n);
}

void CCoolColorDialog::RandomizeSet() {
    const std::int64_t first = NowInSeconds();
    const std::int64_t second = NowInSeconds();
    (*m_pBuiltIn)[kRandomSet] = RandomSet(RandomSeed(first, second));
}

// ---- Initialisation ----

BOOL CCoolColorDialog::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    // From here the dialog starts with what its skin shows, not with the constructor's set; OK
    // without a change therefore hands on the colours it opened with.
    for (std::size_t i = 0; i < kSetRoles.size(); ++i)
        m_Current.Field(static_cast<int>(i)) = Color(kSetRoles[i]);
    m_Current.renderMode = static_cast<std::uint32_t>(GetRenderMode());

    SetWindowText(L"Color Settings");
    m_btnOK.SetWindowText(L"OK");
    m_btnCancel.SetWindowText(L"Cancel");

    // Made after the frame was taken: in frame mode the controls move under
    // the own caption as the template's did.
    const bool framed = DrawsOwnFrame();
    const int dx = framed ? 7 : 0;
    const int dy = framed ? 25 : 0;
    HFONT font = GetFont();
    if (font == nullptr)
        font = NormalFont();
    // The coordinates below are written for a window without the own frame; place shifts them, so
    // (18, 98) becomes (25, 123) in frame mode.
    auto place = [&](int x, int y, int cx, int cy) {
        return RECT{x + dx, y + dy, x + dx + cx, y + dy + cy};
    };
    auto button = [&](CCoolButton& control, UINT id, const wchar_t* text, DWORD style, RECT rect,
                      DWORD exStyle = 0) {
        control.CreateEx(exStyle, WC_BUTTON, text, kChildStyle | style, rect, this, id);
        control.SetFont(font, FALSE);
    };
    constexpr DWORD kGroup = 0x307;
    constexpr DWORD kPush = 0x300;
    constexpr DWORD kPushLikeCheck = 0x1303;
    button(m_grpSettings, IDC_SETTINGS_GROUP, L"Color Settings", kGroup, place(10, 10, 200, 260),
           WS_EX_STATICEDGE);
    m_cmbPresets.CreateEx(0, WC_COMBOBOX, L"", kChildStyle | 0x200303, place(18, 34, 184, 200),
                          this, IDC_PRESETS);
    m_cmbPresets.SetFont(font, FALSE);
    button(m_btnSave, IDC_SAVE, L"Save", kPush, place(18, 62, 90, 20));
    button(m_btnOrganize, IDC_ORGANIZE, L"Organize", kPush, place(112, 62, 90, 20));
    static constexpr const wchar_t* kLabels[5] = {L"Background", L"Text", L"Static controls",
                                                  L"Peakmeter high", L"Peakmeter low"};
    // Rows are 28 apart: the fifth lies at 98 + 112 = 210 and ends at 230, 8 pixels above the
    // reflections button.
    for (int i = 0; i < 5; ++i)
        button(m_btnColors[static_cast<std::size_t>(i)], IDC_BACKGROUND + static_cast<UINT>(i),
               kLabels[i], BS_LEFT, place(18, 98 + 28 * i, 184, 20));
    button(m_chkReflections, IDC_REFLECTIONS, L"Reflections off", kPushLikeCheck,
           place(18, 238, 184, 20));
    button(m_grpDemo, IDC_DEMO_GROUP, L"Demo Controls", kGroup, place(218, 10, 150, 148),
           WS_EX_STATICEDGE);
    button(m_btnDemo, IDC_DEMO_BUTTON, L"Demo Button", kPush, place(226, 34, 134, 20));
    button(m_chkDemo, IDC_DEMO_CHECK, L"Demo Checkbox", kPushLikeCheck, place(226, 62, 134, 20));
    m_chkDemo.SetCheck(BST_CHECKED);
    m_stDemo.CreateEx(0, WC_STATIC, L"Demo Static", kChildStyle | SS_CENTER,
                      place(226, 90, 134, 20), this, IDC_DEMO_STATIC);
    m_stDemo.SetFont(font, FALSE);
    m_sldDemo.CreateEx(0, TRACKBAR_CLASS, L"Demo Slider", kChildStyle | 0x21,
                       place(226, 118, 134, 30), this, IDC_DEMO_SLIDER);
    m_sldDemo.SetFont(font, FALSE);
    m_sldDemo.SetRange(0, 100);
    m_sldDemo.SetPos(60);

    const RECT cancel = place(226, 222, 134, 20);
    const RECT ok = place(226, 250, 134, 20);
    m_btnCancel.MoveWindow(cancel, FALSE);
    m_btnOK.MoveWindow(ok, FALSE);
    m_btnCancel.SetFont(font, FALSE);
    m_btnOK.SetFont(font, FALSE);

    // The client area ends 8 pixels past the demo group and the settings
    // group (and the frame's 7 in frame mode).
    const int clientWidth = 218 + 150 + 8 + 2 * dx;
    // The size comes to 376 by 278, or 390 by 310 in frame mode (278 + 25 + 7).
    const int clientHeight = 10 + 260 + 8 + dy + dx;
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // SetWindowPos wants the outer size: the difference between the window and client rectangles,
    // as they are now, is what the borders and caption add.
    SetWindowPos(nullptr, 0, 0, clientWidth + (window.right - window.left) - client.right,
                 clientHeight + (window.bottom - window.top) - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (framed) {
        // The own caption buttons and the region follow the new size.
        GetClientRect(&client);
        if (CloseButton().m_hWnd != nullptr)
            CloseButton().SetWindowPos(nullptr, client.right - 23, 7, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (MinimizeButton().m_hWnd != nullptr)
            MinimizeButton().SetWindowPos(nullptr, client.right - 41, 7, 0, 0,
                                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!IsTransparent()) {
            CRgn region;
            if (region.CreateRoundRectRgn(3, 3, client.right - 3, client.bottom - 3, 3, 3))
                SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
        }
    }
    CenterWindow();

    // These steps need the controls made above. The list's selection goes to the default set
    // without applying it: the colours stay those read from the skin.
    FillPresetList();
    SetRenderMode(static_cast<int>(m_Current.renderMode));
    ApplySkinToChildren();
    SyncControls();
    return TRUE;
}

// ---- The preset list and the controls ----

void CCoolColorDialog::FillPresetList() {
    m_cmbPresets.ResetContent();
    for (int n = 0; n < kBuiltInCount; ++n) {
        // The index AddString returns can differ from n in a sorted list, so the number is kept as
        // item data and ChoosePreset goes by that.
        const int index = m_cmbPresets.AddString(BuiltInName(n));
        m_cmbPresets.SetItemData(index, static_cast<DWORD_PTR>(n));
    }
    int data = kFirstUserSet;
    for (const std::wstring& name : m_Store.UserSetNames()) {
        const int index = m_cmbPresets.AddString(name.c_str());
        m_cmbPresets.SetItemData(index, static_cast<DWORD_PTR>(data++));
    }
    m_cmbPresets.SelectString(-1, BuiltInName(kDefaultSet));
}

void CCoolColorDialog::SyncControls() {
    if (m_hWnd == nullptr)
        return;
    for (int i = 0; i < 5; ++i)
        m_btnColors[static_cast<std::size_t>(i)].SetButtonColor(m_Current.Field(i));
    // The button says "Reflections off", so it is checked when the gradient bit is clear.
    m_chkReflections.SetCheck((m_Current.renderMode & RM_GRADIENT) == 0 ? BST_CHECKED
                                                                        : BST_UNCHECKED);
}

void CCoolColorDialog::ShowOwnSkin() {
    ApplyColorsToWindow(m_hWnd);
    SyncControls();
    OnColorsChanged();
    Invalidate(TRUE);
    ApplySkinToChildren();
}

void CCoolColorDialog::ApplySet(const ColorSet& set) {
    // Taken before m_Current changes, since AppliedMode works out the new mode from the set's and
    // the one in force.
    const auto previous = static_cast<int>(m_Current.renderMode);
    for (int i = 0; i < 5; ++i)
        m_Current.Field(i) = set.Field(i);
    m_Current.renderMode =
        static_cast<std::uint32_t>(AppliedMode(static_cast<int>(set.renderMode), previous));
    for (std::size_t i = 0; i < kSetRoles.size(); ++i)
        SetColor(kSetRoles[i], m_Current.Field(static_cast<int>(i)));
    if (m_hWnd == nullptr)
        return;
    SetRenderMode(static_cast<int>(m_Current.renderMode));
    ShowOwnSkin();
}

void CCoolColorDialog::ChoosePreset() {
    const int selection = m_cmbPresets.GetCurSel();
    if (selection < 0)
        return;
    const auto number = static_cast<int>(m_cmbPresets.GetItemData(selection));
    if (number >= kFirstUserSet) {
        // A set that can no longer be read leaves the colours as they are.
        if (const auto set = m_Store.ReadUserSet(m_cmbPresets.GetLBText(selection)))
            ApplySet(*set);
        return;
    }
    if (number == kRandomSet) {
        RandomizeSet();
        ApplySet(BuiltIn(kRandomSet));
        return;
    }
    if (number == kWindowsSet) {
        // Here the order is the reverse of ApplySet: the skin takes the system colours first and
        // m_Current copies them from it. The render mode in m_Current is not touched.
        ResetToSystemColors();
        for (std::size_t i = 0; i < kSetRoles.size(); ++i)
            m_Current.Field(static_cast<int>(i)) = Color(kSetRoles[i]);
        ShowOwnSkin();
        return;
    }
    ApplySet(BuiltIn(number));
}

void CCoolColorDialog::ColorChosen(int field) {
    // The button stored the chosen colour before it let the click through. The field number picks
    // both the place in m_Current and the role in kSetRoles, so the two have to keep the same
    // order.
    const COLORREF colour = m_btnColors[static_cast<std::size_t>(field)].GetButtonColor();
    m_Current.Field(field) = colour;
    SetColor(kSetRoles[static_cast<std::size_t>(field)], colour);
    SyncControls();
    ApplyColorsToWindow(m_hWnd);
    OnColorsChanged();
    Invalidate(TRUE);
    ApplySkinToChildren();
}

void CCoolColorDialog::ToggleReflections() {
    // Starts from the mode in force, so that bits other than RM_GRADIENT keep their value.
    int mode = GetRenderMode();
    if (m_chkReflections.GetCheck() == BST_CHECKED)
        mode &= ~RM_GRADIENT;
    else
        mode |= RM_GRADIENT;
    m_Current.renderMode = static_cast<std::uint32_t>(mode);
    SendMessage(WM_COOL_SETRENDERMODE, 0, mode);
    OnColorsChanged();
    Invalidate(TRUE);
    ApplySkinToChildren();
}

// ---- Saved sets ----

bool CCoolColorDialog::AskYesNo(const std::wstring& text) {
    return MessageBox(text.c_str(), nullptr, MB_YESNO) == IDYES;
}

bool CCoolColorDialog::AskName(std::wstring& name) {
    // The name passed in is the preset and is written only after OK; on a cancel the caller's
    // string is unchanged.
    CCoolCDNameDialog dialog(this, SharedTemplate());
    dialog.m_strName = name;
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.m_strName;
    return true;
}

void CCoolColorDialog::OrganizeUserSets() {
    CCoolCDListDialog dialog(this, SharedTemplate());
    dialog.DoModal();
}

void CCoolColorDialog::SaveUserSet() {
    std::wstring name;
    if (!AskName(name))
        return;
    if (m_Store.ReadUserSet(name)) {
        const std::wstring question =
            L"The color set name '" + name + L"' is already used!\nDo you want to overwrite it?";
        // A refusal ends the saving; the name is not asked for again.
        if (!AskYesNo(question))
            return;
    }
    m_Store.WriteUserSet(name, m_Current);
    FillPresetList();
    // FillPresetList has just selected the default set. The search is for the exact text because
    // SelectString takes the first entry that begins with it: "Blue" could find "Blue 2".
    const auto index = static_cast<int>(m_cmbPresets.SendMessage(
        CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())));
    if (index >= 0)
        m_cmbPresets.SetCurSel(index);
}

// ---- Commands ----

BOOL CCoolColorDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The colour buttons decide about their own clicks first.
    if (CCoolDialog::OnCommand(wParam, lParam) && id != IDC_PRESETS)
        return TRUE;
    switch (id) {
    // The base's answer doesn't count for the preset list: ChoosePreset has to run even when the
    // base reports the message as handled.
    case IDC_PRESETS:
        if (code == CBN_SELCHANGE)
            ChoosePreset();
        return TRUE;
    case IDC_SAVE:
        if (code == BN_CLICKED)
            SaveUserSet();
        return TRUE;
    case IDC_ORGANIZE:
        if (code == BN_CLICKED) {
            OrganizeUserSets();
            // Sets may have been renamed or deleted; the refill also puts the selection back on
            // the default set.
            FillPresetList();
        }
        return TRUE;
    case IDC_REFLECTIONS:
        if (code == BN_CLICKED)
            ToggleReflections();
        return TRUE;
    case IDC_BACKGROUND:
    case IDC_TEXT:
    case IDC_STATICS:
    case IDC_PEAK_HIGH:
    case IDC_PEAK_LOW:
        // Needs the five identifiers to be consecutive and in field order: IDC_STATICS less
        // IDC_BACKGROUND gives field 2.
        if (code == BN_CLICKED)
            ColorChosen(static_cast<int>(id - IDC_BACKGROUND));
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Handing the colours on ----

void CCoolColorDialog::ApplyColorsToWindow(HWND target) {
    if (target == nullptr || !::IsWindow(target))
        return;
    auto titleOf = [](HWND hwnd) {
        wchar_t text[257] = {};
        ::GetWindowTextW(hwnd, text, 257);
        return std::wstring(text);
    };
    HWND main = zk3x::skin::MainWindow();
    if (main != nullptr && !::IsWindow(main))
        main = nullptr;
    // Both titles are read before the first call of show, which overwrites them.
    const std::wstring targetTitle = titleOf(target);
    const std::wstring mainTitle = main != nullptr ? titleOf(main) : std::wstring();
    std::wstring progress = L"Working ";
    auto show = [&] {
        ::SetWindowTextW(target, progress.c_str());
        if (main != nullptr)
            ::SetWindowTextW(main, progress.c_str());
    };
    show();
    for (int role : kSetRoles) {
        progress += L"...";
        show();
        const COLORREF mine = Color(role);
        // A target that doesn't answer leaves CLR_INVALID here, which differs from the dialog's
        // colour, so the colour is sent to it.
        COLORREF theirs = CLR_INVALID;
        ::SendMessageW(target, WM_COOL_GETCOLOR, static_cast<WPARAM>(role),
                       reinterpret_cast<LPARAM>(&theirs));
        // The lock holds back the target's drawing while the colour changes; null releases it.
        if (theirs != mine) {
            ::LockWindowUpdate(target);
            ::SendMessageW(target, WM_COOL_SETCOLOR, static_cast<WPARAM>(role),
                           static_cast<LPARAM>(mine));
            ::LockWindowUpdate(nullptr);
        }
    }
    // One more step for the render mode, which is sent without asking first. With five roles the
    // title ends in eighteen dots.
    progress += L"...";
    show();
    ::SendMessageW(target, WM_COOL_SETRENDERMODE, 0, GetRenderMode());
    ::SetWindowTextW(target, targetTitle.c_str());
    // If the target is the main window, its title is back already.
    if (main != nullptr && main != target)
        ::SetWindowTextW(main, mainTitle.c_str());
}

INT_PTR zk3x::skin::colors::EditColors(HWND target) {
    CCoolColorDialog dialog;
    const INT_PTR result = dialog.DoModal();
    // The target can have been closed while the dialog was open, so the handle is tested after
    // DoModal. Any result but OK leaves it as it was.
    if (result != IDOK || target == nullptr || !::IsWindow(target))
        return result;
    dialog.ApplyColorsToWindow(target);
    // The sheet comes first because its pages need their own call; for another window with a kit
    // skin the children are enough.
    if (auto* sheet = dynamic_cast<CCoolYPropertySheet*>(CWnd::FromHandlePermanent(target)))
        sheet->ApplySkinToPages();
    else if (CCoolAddOn* skin = CCoolAddOn::FromHandle(target))
        skin->ApplySkinToChildren();
    ::InvalidateRect(target, nullptr, TRUE);
    return result;
}
