/*
 * Runs the dialog that lists stored scenes and saves, loads or deletes them. When it opens,
 * FillList gathers files and AddScene enters each title in the list box, with a pointer to the
 * file's path as item data. The path strings belong to m_paths, so ReleasePaths clears the items'
 * pointers before it frees the strings, ahead of closing by save, load or cancel. Save and load
 * end the dialog with their own result codes, while delete leaves it open.
 */
#include "SornaZ12Cpl/DlgScenes.h"

#include "SornaZ12Cpl/SceneFile.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/file_attributes.h"
#include "platform/base/find_file.h"
#include "platform/ui/controls/list_box.h"

namespace {

struct FolderEntry {
    std::wstring name;
    bool directory = false;
};

// The entries a folder search finds, in the order it hands them out (here
// by name without regard to case, the same on every machine).
std::vector<FolderEntry> Search(const std::wstring& pattern) {
    std::vector<FolderEntry> found;
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return found;
}

// Cuts at the last dot only, so "Mix.v2.abc" becomes "Mix.v2". A name whose only dot comes first,
// such as ".abc", stays whole.
std::wstring TitleOf(const std::wstring& fileName) {
    const std::size_t dot = fileName.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

} // namespace

CDlgScenes::CDlgScenes(PanelContext& context, CWnd* parent)
    : CCoolDialog(IDD, parent), m_context(context) {}

CDlgScenes::~CDlgScenes() = default;

void CDlgScenes::DoDataExchange(CDataExchange* dx) {
    CCoolDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SAVE, m_btnSave);
    DDX_Control(dx, IDC_LOAD, m_btnLoad);
    DDX_Control(dx, IDC_DELETE, m_btnDelete);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Control(dx, IDC_NAME, m_name);
}

BOOL CDlgScenes::OnInitDialog() {
    // Relative on purpose: the skin pictures lie in the folder the panel
    // runs in. Without the picture the kit's own background shows.
    SetBackgroundImage(kBackground, FALSE);
    // The controls can be used only after this call, which, as in MFC, runs DoDataExchange and
    // ties the members to their windows.
    CCoolDialog::OnInitDialog();

    CQVLocalize& texts = m_context.texts;
    SetWindowText(texts.GetString(IDS_SCENES).c_str());
    m_btnLoad.SetWindowText(texts.GetString(IDS_LOAD).c_str());
    m_btnSave.SetWindowText(texts.GetString(IDS_SAVE).c_str());
    m_btnDelete.SetWindowText(texts.GetString(IDS_DELETE).c_str());
    m_btnCancel.SetWindowText(texts.GetString(IDS_CANCEL).c_str());

    FillList(kSceneFolder, kScenePattern);
    return TRUE;
}

void CDlgScenes::FillList(const std::wstring& folder, const std::wstring& pattern) {
    // back() below needs at least one character.
    if (folder.empty())
        return;
    std::wstring searched = folder;
    std::vector<FolderEntry> entries;
    if (folder.back() == L'\\') {
        searched.pop_back();
        entries = Search(searched + pattern);
    } else {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            searched += L'\\';
            entries = Search(searched + pattern);
        } else {
            // The path names a single file, which becomes the only entry. For "x\a.abc" the slash
            // is at 1, so searched is "x\" and the name "a.abc"; without a slash searched is
            // empty.
            const std::size_t slash = folder.find_last_of(L"\\/");
            searched = slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
            entries.push_back({folder.substr(searched.size()), false});
        }
    }
    for (const FolderEntry& entry : entries) {
        if (entry.directory || entry.name == L"." || entry.name == L"..")
            continue;
        const std::wstring title = TitleOf(entry.name);
        if (m_list.FindString(-1, title.c_str()) != LB_ERR)
            continue;
        AddScene(title, searched + entry.name);
    }
}

void CDlgScenes::AddScene(const std::wstring& title, std::wstring path) {
    const int item = m_list.AddString(title.c_str());
    // When the list refuses the title no path is stored, so m_paths holds no string without an
    // item.
    if (item < 0)
        return;
    // Each string has its own allocation, so the address kept in the item stays good when the
    // vector grows or loses another element.
    m_paths.push_back(std::make_unique<std::wstring>(std::move(path)));
    m_list.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(item),
                       reinterpret_cast<LPARAM>(m_paths.back().get()));
}

// Gives an empty path for an invalid index (LB_ERR) and for an item without data. The result is a
// copy, so it outlives ReleasePaths.
std::wstring CDlgScenes::PathOf(int item) const {
    const LRESULT data = m_list.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(item));
    if (data == LB_ERR || data == 0)
        return {};
    return *reinterpret_cast<const std::wstring*>(data);
}

void CDlgScenes::ReleasePaths() {
    // Without a window there are no items to reset. Otherwise their data is set to 0 first, so
    // PathOf finds nothing instead of following a freed pointer.
    if (m_list.m_hWnd != nullptr)
        for (int i = 0, n = m_list.GetCount(); i < n; ++i)
            m_list.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    m_paths.clear();
}

BOOL CDlgScenes::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SAVE:
            OnSaveClicked();
            return TRUE;
        case IDC_LOAD:
            OnLoadClicked();
            return TRUE;
        case IDC_DELETE:
            OnDeleteClicked();
            return TRUE;
        default:
            break;
        }
    }
    // Ids without a case above, Cancel among them, and other notifications are left to the base
    // class.
    return CCoolDialog::OnCommand(wParam, lParam);
}

void CDlgScenes::ShowMessage(UINT id) {
    m_context.texts.ShowMessageById(id, 0, this, nullptr);
}

void CDlgScenes::OnSaveClicked() {
    const std::wstring name = m_name.GetWindowText();
    // The text becomes a file name, so it is checked before anything is written.
    if (scene::HasForbiddenCharacter(name)) {
        ShowMessage(IDS_FORBIDDEN_CHARACTER);
    } else if (!name.empty()) {
        // A result of 0 means the scene was not saved.
        if (scene::SaveScene(name + std::wstring(scene::kExtension), m_context.settings) == 0)
            ShowMessage(IDS_COULDNT_SAVE);
    }
    ReleasePaths();
    EndDialog(kSaved);
}

void CDlgScenes::OnLoadClicked() {
    std::wstring path;
    // LB_GETSEL is above 0 for a selected item and negative on error. The loop doesn't stop at the
    // first hit, so with items 1 and 3 selected, 3 is loaded.
    for (int i = 0, n = m_list.GetCount(); i < n; ++i)
        if (m_list.SendMessage(LB_GETSEL, static_cast<WPARAM>(i)) > 0)
            path = PathOf(i);
    if (!path.empty())
        scene::LoadScene(path, m_context.settings);
    ReleasePaths();
    EndDialog(kLoaded);
}

void CDlgScenes::OnDeleteClicked() {
    // The index moves on only past items that stay. With 1 and 2 of four selected, deleting 1
    // moves the old 2 into its place, and the next pass deletes it at the same index. The count is
    // read anew each time because it shrinks.
    for (int i = 0; i < m_list.GetCount();) {
        const std::wstring path = PathOf(i);
        if (path.empty() || m_list.SendMessage(LB_GETSEL, static_cast<WPARAM>(i)) <= 0) {
            ++i;
            continue;
        }
        ::DeleteFileW(path.c_str()); // a file already gone goes from the list too
        // Fetched before DeleteString, after which index i stands for the next item.
        const auto* data = reinterpret_cast<const std::wstring*>(
            m_list.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
        m_list.DeleteString(i);
        // Found by address, not by index, since a sorted list box may order its items differently
        // from m_paths. The item is gone by now, so nothing in the list points to the freed
        // string.
        std::erase_if(m_paths, [data](const auto& p) { return p.get() == data; });
    }
}

void CDlgScenes::OnCancel() {
    // The pointers are cleared while the list's window still exists, before the base class closes
    // the dialog.
    ReleasePaths();
    CCoolDialog::OnCancel();
}
