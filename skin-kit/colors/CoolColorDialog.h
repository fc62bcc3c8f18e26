// CCoolColorDialog: the colour-set dialog. The user picks a set from the
// built-in and saved sets, edits its five colours with colour buttons,
// switches the reflections (the background gradient) off or on, watches the
// result on demonstration controls, saves the set under a name and renames
// or deletes saved sets. While it is open the dialog changes only its own
// skin; whoever opened it hands the result on with ApplyColorsToWindow
// (EditColors does both). The dialog and its two small dialogs are made from
// one template in memory; every other control is created at initialisation.
//
// User-interface thread only; all three dialogs are modal.
#pragma once

#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolComboBox.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/CoolSliderCtrl.h"
#include "skin-kit/CoolStatic.h"
#include "skin-kit/colors/CoolColorButton.h"
#include "skin-kit/colors/CoolColorSet.h"
#include "skin-kit/colors/CoolColorStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCoolColorDialog : public CCoolDialog {
public:
    // The control identifiers, in the order the controls are made.
    enum : UINT {
        IDC_SETTINGS_GROUP = 21862,
        IDC_PRESETS,
        IDC_SAVE,
        IDC_ORGANIZE,
        IDC_BACKGROUND,
        IDC_TEXT,
        IDC_STATICS,
        IDC_PEAK_HIGH,
        IDC_PEAK_LOW,
        IDC_REFLECTIONS,
        IDC_DEMO_GROUP,
        IDC_DEMO_BUTTON,
        IDC_DEMO_CHECK,
        IDC_DEMO_STATIC,
        IDC_DEMO_SLIDER,
    };

    // Without a parent the application's main window owns the dialog.
    explicit CCoolColorDialog(CWnd* parent = nullptr);
    ~CCoolColorDialog() override;

    INT_PTR DoModal() override;
    // Modeless, for a caller that drives the dialog itself.
    BOOL CreateModeless(CWnd* parent = nullptr);

    // Copies the current set (six words); 0 for a null pointer.
    BOOL GetColorSet(std::uint32_t* words) const;
    const ColorSet& CurrentSet() const { return m_Current; }
    // Pushes the dialog's five primaries and render mode to `target`,
    // showing the progress as "Working ..." in its title and the main
    // window's; a colour the target has already is not sent again.
    void ApplyColorsToWindow(HWND target);
    // The set's colours and mode (RM_FRAME and RM_NOCAPTION kept, shades
    // derived) on the dialog's skin and controls.
    void ApplySet(const ColorSet& set);
    // The built-in set `number` as this dialog made it (0 to 10).
    const ColorSet& BuiltIn(int number) const {
        return (*m_pBuiltIn)[static_cast<std::size_t>(number)];
    }
    // The template the dialog and its small dialogs are made from.
    const DLGTEMPLATE* SharedTemplate() const;
    CCoolColorStore& Store() { return m_Store; }

    // The questions the dialog asks; a derived class may answer them.
    virtual bool AskYesNo(const std::wstring& text);
    // The name dialog; false unless it ended with OK.
    virtual bool AskName(std::wstring& name);
    // The list of saved sets, to rename and delete them.
    virtual void OrganizeUserSets();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CCoolComboBox& Presets() { return m_cmbPresets; }
    CCoolColorButton& ColorButton(int field) {
        return m_btnColors[static_cast<std::size_t>(field)];
    }

protected:
    void BuildBuiltInSets();
    void RandomizeSet();
    void FillPresetList();
    void SyncControls();
    void ChoosePreset();
    void ColorChosen(int field);
    void ToggleReflections();
    void SaveUserSet();
    // After a change of the dialog's own skin: the colours it shows, the
    // recomposed picture and the children.
    void ShowOwnSkin();

    ColorSet m_Current{};
    std::unique_ptr<std::array<ColorSet, zk3x::skin::colors::kBuiltInCount>> m_pBuiltIn;
    CCoolColorStore m_Store;
    std::vector<std::uint8_t> m_Template;

    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolButton m_grpSettings;
    CCoolComboBox m_cmbPresets;
    CCoolButton m_btnSave;
    CCoolButton m_btnOrganize;
    std::array<CCoolColorButton, 5> m_btnColors;
    CCoolButton m_chkReflections;
    CCoolButton m_grpDemo;
    CCoolButton m_btnDemo;
    CCoolButton m_chkDemo;
    CCoolStatic m_stDemo;
    CCoolSliderCtrl m_sldDemo;
};

namespace zk3x::skin::colors {

// One call for a command handler: the dialog, modal, with the main window as
// owner; on OK its colours and mode go to `target` and, when that is a
// skinned sheet, on to its pages and their controls (ApplySkinToPages), else
// to its children. The result is the dialog's.
INT_PTR EditColors(HWND target);

namespace testing {
// Replaces the clock the random set is seeded from (seconds); null: the
// system's time.
void SetTimeSource(std::function<std::int64_t()> seconds);
} // namespace testing

} // namespace zk3x::skin::colors
