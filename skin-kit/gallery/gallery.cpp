// skin-kit-gallery: every control of the skinned kit in the control panel's
// colours, in every state a person meets (normal, hover, focus, pressed,
// checked, disabled), each look variant, sliders with level meters and peak
// lines, in three panels (gradient, flat and embossed render modes) inside
// a dialog that draws its own frame. Runs on X11, headless, and with
// ZK3X_SNAPSHOT=FILE.png writes its window once idle and ends.
//
// States that a mouse or the keyboard would bring are shown by telling the
// control what the mouse or the focus would tell it, so that one picture
// shows them all; moving the real mouse over the controls changes them as
// usual.
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/framework/controls.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/AudioSlider.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolComboBox.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/CoolEdit.h"
#include "skin-kit/CoolListCtrl.h"
#include "skin-kit/CoolSliderCtrl.h"
#include "skin-kit/CoolStatic.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The control panel's appearance.
constexpr COLORREF kBack = 0x413938;
constexpr COLORREF kText = 0xFFFFFF;
constexpr COLORREF kLum = 0x8E6F33;
constexpr COLORREF kPeakHigh = 0xFFC42F;
constexpr COLORREF kPeakLow = 0x000000;
constexpr int kPanelMode = RM_GRADIENT | RM_AUTOSHADES; // 9

constexpr int kPanelWidth = 262;
constexpr int kPanelHeight = 560;
constexpr int kPanels = 3;

const wchar_t kTitle[] = L"zk3x skin kit gallery";

std::vector<std::uint8_t> Template(DWORD style, const wchar_t* title, short cx, short cy) {
    zk3x::shell::DialogTemplate t;
    t.style = style;
    t.title = title;
    t.cx = cx;
    t.cy = cy;
    return zk3x::shell::EncodeDialogTemplate(t);
}

// A button whose hover look stays, for the picture; the real mouse brings
// it to any other button.
class ShownHoverButton : public CCoolButton {
public:
    void ShowHover() {
        m_bHover = TRUE;
        Invalidate(TRUE);
    }
};

// One panel of the gallery: every control in every state, in one render
// mode.
class Panel : public CCoolDialog {
public:
    Panel(const wchar_t* name, int mode, CWnd* parent)
        : CCoolDialog(parent), name_(name), mode_(mode),
          binary_(Template(WS_CHILD | WS_VISIBLE | DS_CONTROL, name, 10, 10)) {
        InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary_.data()), parent);
    }
    BOOL Make(int x, int y) {
        if (!CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary_.data()), m_pParentWnd))
            return FALSE;
        SetWindowPos(nullptr, x, y, kPanelWidth, kPanelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        // The panel takes the gallery's skin when it is made; its own mode
        // and light point come after, and go to the controls from here.
        SetRenderMode(mode_);
        SetLightPoint(POINT{kPanelWidth / 2, 120});
        ApplySkinToChildren();
        // The kit's own font, as the panel's pages give their controls.
        if (HFONT font = NormalFont())
            for (const auto& control : controls_)
                control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ShowStates();
        return TRUE;
    }

    CWnd* FocusButton() const { return focus_; }

    BOOL OnInitDialog() override {
        Populate();
        return CCoolDialog::OnInitDialog();
    }

private:
    template <class T> T& Add(std::unique_ptr<T> control) {
        T& made = *control;
        controls_.push_back(std::move(control));
        return made;
    }
    CCoolStatic& Label(const wchar_t* text, RECT place, int look = 2,
                       DWORD style = SS_LEFT | SS_CENTERIMAGE) {
        auto label = std::make_unique<CCoolStatic>();
        label->SetLook(look);
        label->Create(text, WS_VISIBLE | style, place, this, 0xFFFF);
        return Add(std::move(label));
    }
    template <class T = CCoolButton>
    T& Button(const wchar_t* text, DWORD style, RECT place, UINT id) {
        auto button = std::make_unique<T>();
        button->Create(text, WS_VISIBLE | WS_TABSTOP | style, place, this, id);
        return Add(std::move(button));
    }

    void Populate() {
        UINT id = 1100;
        Label(name_.c_str(), RECT{8, 6, kPanelWidth - 8, 26}, 0, SS_CENTER | SS_CENTERIMAGE);

        // Push buttons.
        int y = 34;
        Button(L"Normal", BS_PUSHBUTTON, RECT{8, y, 88, y + 24}, id++);
        hover_ = &Button<ShownHoverButton>(L"Hover", BS_PUSHBUTTON, RECT{92, y, 172, y + 24}, id++);
        focus_ = &Button(L"Focus", BS_PUSHBUTTON, RECT{176, y, 254, y + 24}, id++);
        y += 28;
        pressed_ = &Button(L"Pressed", BS_PUSHBUTTON, RECT{8, y, 88, y + 24}, id++);
        disabled_.push_back(&Button(L"Disabled", BS_PUSHBUTTON, RECT{92, y, 172, y + 24}, id++));
        Button(L"Flat", BS_PUSHBUTTON | 0x8000, RECT{176, y, 254, y + 24}, id++);
        y += 28;
        checked_.push_back(
            &Button(L"Mute", BS_AUTOCHECKBOX | BS_PUSHLIKE, RECT{8, y, 88, y + 24}, id++));
        Button(L"Link", BS_AUTOCHECKBOX | BS_PUSHLIKE, RECT{92, y, 172, y + 24}, id++);
        disabled_.push_back(
            &Button(L"Mono", BS_AUTOCHECKBOX | BS_PUSHLIKE, RECT{176, y, 254, y + 24}, id++));

        // Check boxes and radio buttons.
        y += 30;
        checked_.push_back(&Button(L"Loud", BS_AUTOCHECKBOX, RECT{8, y, 88, y + 18}, id++));
        Button(L"Quiet", BS_AUTOCHECKBOX, RECT{92, y, 172, y + 18}, id++);
        auto& greyCheck = Button(L"Off", BS_AUTOCHECKBOX, RECT{176, y, 254, y + 18}, id++);
        checked_.push_back(&greyCheck);
        disabled_.push_back(&greyCheck);
        y += 22;
        checked_.push_back(
            &Button(L"Word", BS_AUTORADIOBUTTON | WS_GROUP, RECT{8, y, 88, y + 18}, id++));
        Button(L"Clock", BS_AUTORADIOBUTTON, RECT{92, y, 172, y + 18}, id++);
        disabled_.push_back(
            &Button(L"S/PDIF", BS_AUTORADIOBUTTON, RECT{176, y, 254, y + 18}, id++));

        // Statics in their looks, and titled frames.
        y += 26;
        Button(L"Outputs", BS_GROUPBOX | WS_GROUP, RECT{8, y, 254, y + 70}, id++);
        Label(L"Panel", RECT{16, y + 16, 86, y + 36}, 0, SS_CENTER | SS_CENTERIMAGE);
        Label(L"Accent", RECT{92, y + 16, 166, y + 36}, 1, SS_CENTER | SS_CENTERIMAGE);
        Label(L"See-through", RECT{168, y + 16, 250, y + 36}, 2, SS_CENTER | SS_CENTERIMAGE);
        disabled_.push_back(
            &Label(L"Disabled", RECT{16, y + 42, 86, y + 62}, 1, SS_CENTER | SS_CENTERIMAGE));
        Label(L"-12 dB", RECT{92, y + 42, 166, y + 62}, 1, SS_RIGHT | SS_CENTERIMAGE);
        y += 76;
        Label(L"Left title", RECT{8, y, 126, y + 40}, 2, SS_BLACKFRAME);
        Label(L"Right title", RECT{132, y, 254, y + 40}, 2, SS_BLACKFRAME | SS_RIGHTJUST);

        // Combo boxes in both looks.
        y += 48;
        const wchar_t* sources[] = {L"DAW In 1/2", L"Analog In", L"Digital Mixer"};
        for (int look = 0; look < 2; ++look) {
            auto combo = std::make_unique<CCoolComboBox>();
            combo->SetLook(look);
            combo->Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                          RECT{8 + look * 124, y, 122 + look * 124, y + 90}, this, id++);
            for (const wchar_t* source : sources)
                combo->AddString(source);
            combo->SetCurSel(look + 1);
            combos_.push_back(&Add(std::move(combo)));
        }
        y += 28;
        {
            auto combo = std::make_unique<CCoolComboBox>();
            combo->Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                          RECT{8, y, 122, y + 90}, this, id++);
            combo->AddString(L"44.1 kHz");
            combo->SetCurSel(0);
            disabled_.push_back(&Add(std::move(combo)));
        }
        {
            auto edit = std::make_unique<CCoolEdit>();
            edit->Create(WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                         RECT{132, y, 254, y + 22}, this, id++);
            edit->SetWindowText(L"Midnight Blue");
            editFocus_ = &Add(std::move(edit));
        }
        y += 28;
        {
            auto edit = std::make_unique<CCoolEdit>();
            edit->Create(WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                         RECT{8, y, 122, y + 22}, this, id++);
            edit->SetWindowText(L"Green");
            Add(std::move(edit));
        }
        {
            auto edit = std::make_unique<CCoolEdit>();
            edit->Create(WS_VISIBLE | WS_BORDER | ES_READONLY, RECT{132, y, 254, y + 22}, this,
                         id++);
            edit->SetWindowText(L"read only");
            Add(std::move(edit));
        }

        // Sliders: horizontal with ticks, and vertical faders with meters.
        y += 30;
        for (int i = 0; i < 2; ++i) {
            auto slider = std::make_unique<CCoolSliderCtrl>();
            slider->Create(WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM,
                           RECT{8, y + i * 34, 150, y + 30 + i * 34}, this, id++);
            slider->SetRange(0, 10);
            slider->SetPos(i == 0 ? 3 : 7);
            if (i == 1)
                sliderFocus_ = slider.get();
            Add(std::move(slider));
        }
        for (int i = 0; i < 3; ++i) {
            auto fader = std::make_unique<CAudioSlider>();
            DWORD style = WS_VISIBLE | WS_TABSTOP | TBS_VERT | TBS_BOTH | TBS_NOTICKS;
            if (i < 2)
                style |= TBS_ENABLESELRANGE;
            fader->Create(style, RECT{158 + i * 32, y, 188 + i * 32, y + 150}, this, id++);
            fader->SetRange(0, 100);
            fader->SetPos(i == 0 ? 30 : 55);
            fader->m_nLevel1 = i == 0 ? 20 : 45;
            fader->m_nLevel2 = i == 0 ? 35 : 60;
            fader->m_nPeak1 = i == 0 ? 12 : 38;
            fader->m_nPeak2 = fader->m_nPeak1;
            fader->m_nMeterFlags |= COOL_METER_PEAK_LINE;
            if (i == 1)
                fader->m_nMeterFlags |= COOL_METER_TWO_COLUMNS;
            if (i == 2)
                disabled_.push_back(fader.get());
            Add(std::move(fader));
        }

        // A list of colour sets.
        y += 72;
        {
            auto list = std::make_unique<CCoolListCtrl>();
            list->Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL,
                         RECT{8, y, 150, y + 78}, this, id++);
            list->InsertColumn(0, L"Colour sets", LVCFMT_LEFT, 130);
            for (const wchar_t* set : {L"Midnight Blue", L"Control Panel", L"Green", L"Amber"})
                list->InsertItem(list->GetItemCount(), set);
            Add(std::move(list));
        }
    }

    // The states the mouse and the keyboard would bring.
    void ShowStates() {
        for (CWnd* control : checked_)
            control->SendMessage(BM_SETCHECK, BST_CHECKED);
        for (CWnd* control : disabled_)
            control->EnableWindow(FALSE);
        pressed_->SendMessage(BM_SETSTATE, TRUE);
        hover_->ShowHover();
        // The look of the focus; the real focus is where the keyboard puts
        // it.
        for (CWnd* control : {static_cast<CWnd*>(focus_), static_cast<CWnd*>(editFocus_),
                              static_cast<CWnd*>(sliderFocus_)})
            control->SendMessage(WM_SETFOCUS);
        // The first combo box as the mouse over it shows it.
        combos_[0]->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    }

    std::wstring name_;
    int mode_;
    std::vector<std::uint8_t> binary_;
    std::vector<std::unique_ptr<CWnd>> controls_;
    std::vector<CWnd*> checked_;
    std::vector<CWnd*> disabled_;
    std::vector<CCoolComboBox*> combos_;
    ShownHoverButton* hover_ = nullptr;
    CWnd* focus_ = nullptr;
    CWnd* pressed_ = nullptr;
    CWnd* editFocus_ = nullptr;
    CWnd* sliderFocus_ = nullptr;
};

// The gallery: a top-level kit dialog with its own frame in the panel's
// colours, holding the three panels.
class Gallery : public CCoolDialog {
public:
    Gallery()
        : binary_(Template(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
                           kTitle, static_cast<short>((kPanels * (kPanelWidth + 8) + 8) * 4 / 6),
                           static_cast<short>((kPanelHeight + 16) * 8 / 13 + 1))) {
        InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary_.data()));
        SetColor(COOL_BACK, kBack);
        SetColor(COOL_TEXT, kText);
        SetColor(COOL_LUM, kLum);
        SetColor(COOL_PEAK_HIGH, kPeakHigh);
        SetColor(COOL_PEAK_LOW, kPeakLow);
        SetRenderMode(kPanelMode | RM_FRAME);
    }
    BOOL OnInitDialog() override {
        CCoolDialog::OnInitDialog();
        // Fully on the screen, now that the own frame has its size.
        CenterWindow();
        RECT client{};
        GetClientRect(&client);
        SetLightPoint(POINT{client.right / 2, client.bottom / 3});
        const struct {
            const wchar_t* name;
            int mode;
        } panels[kPanels] = {
            {L"Gradient (render mode 9)", kPanelMode},
            {L"Flat (render mode 8)", RM_AUTOSHADES},
            {L"Embossed (render mode 13)", kPanelMode | RM_EMBOSSED},
        };
        for (int i = 0; i < kPanels; ++i) {
            panels_.push_back(std::make_unique<Panel>(panels[i].name, panels[i].mode, this));
            panels_.back()->Make(8 + i * (kPanelWidth + 8), 30);
        }
        // The keyboard starts at the first panel's focus button, not at the
        // own close button.
        if (CWnd* first = panels_.front()->FocusButton())
            first->SetFocus();
        return FALSE;
    }

private:
    std::vector<std::uint8_t> binary_;
    std::vector<std::unique_ptr<Panel>> panels_;
};

} // namespace

int main() {
    zk3x::controls::EnsureStandardControls();
    Gallery gallery;
    gallery.DoModal();
    return 0;
}
