// The scenes dialog: the saved scenes of the folder "Scenes", a name to save
// the panel's record under, and Save, Load, Delete and Cancel. Loading only
// fills the record; the output page writes it to the unit.
//
// Shown modally, it ends with kSaved after Save (also when nothing was
// saved), kLoaded after Load (also without a selection) and IDCANCEL after
// Cancel or closing.
//
// User-interface thread only.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolDialog.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDlgScenes : public CCoolDialog {
public:
    static constexpr UINT IDD = 135;
    static constexpr int IDC_SAVE = 3;
    static constexpr int IDC_LOAD = 5;
    static constexpr int IDC_DELETE = 6;
    static constexpr int IDC_LIST = 1007;
    static constexpr int IDC_NAME = 1008;

    static constexpr int kSaved = 1;
    static constexpr int kLoaded = 5;

    static constexpr UINT IDS_SCENES = 151;
    static constexpr UINT IDS_LOAD = 162;
    static constexpr UINT IDS_SAVE = 163;
    static constexpr UINT IDS_DELETE = 164;
    static constexpr UINT IDS_CANCEL = 165;
    static constexpr UINT IDS_COULDNT_SAVE = 175;
    static constexpr UINT IDS_FORBIDDEN_CHARACTER = 176;

    static constexpr const wchar_t* kBackground = L"Skinz\\backgroundsce.bmp";
    // The folder searched for scenes, with the marker backslash that makes
    // the search run inside it.
    static constexpr const wchar_t* kSceneFolder = L".\\Scenes\\\\";
    static constexpr const wchar_t* kScenePattern = L"*.sce";

    CDlgScenes(PanelContext& context, CWnd* parent = nullptr);
    ~CDlgScenes() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;

    // Adds the scenes found in `folder` (a Windows-style folder or file) for
    // `pattern`; a title that another listed title begins with is not added.
    void FillList(const std::wstring& folder, const std::wstring& pattern);

    void OnSaveClicked();
    void OnLoadClicked();
    void OnDeleteClicked();

    // The path each item carries, in list order (empty for none).
    std::wstring PathOf(int item) const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A message from the string table through the localiser.
    virtual void ShowMessage(UINT id);

private:
    void AddScene(const std::wstring& title, std::wstring path);
    void ReleasePaths();

    PanelContext& m_context;
    CCoolButton m_btnSave;
    CCoolButton m_btnLoad;
    CCoolButton m_btnDelete;
    CCoolButton m_btnCancel;
    CListBox m_list;
    CEdit m_name;
    // The paths the items point to; the list holds them by address.
    std::vector<std::unique_ptr<std::wstring>> m_paths;
};
