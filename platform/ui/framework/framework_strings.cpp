#include "platform/ui/framework/framework_strings.h"

#include "platform/ui/shell/string_table.h"

#include <algorithm>

namespace zk3x::framework {
namespace {

struct Entry {
    UINT id;
    const wchar_t* text;
};

// Prompt, line feed, tip. The application title has no parts.
constexpr Entry kStrings[] = {
    {ID_FILE_NEW, L"Create a new document\nNew"},
    {ID_FILE_OPEN, L"Open an existing document\nOpen"},
    {ID_FILE_CLOSE, L"Close the active document\nClose"},
    {ID_FILE_SAVE, L"Save the active document\nSave"},
    {ID_FILE_SAVE_AS, L"Save the active document under a new name\nSave As"},
    {ID_FILE_PRINT, L"Print the active document\nPrint"},
    {ID_EDIT_CLEAR, L"Erase the selection\nErase"},
    {ID_EDIT_COPY, L"Copy the selection to the clipboard\nCopy"},
    {ID_EDIT_CUT, L"Cut the selection to the clipboard\nCut"},
    {ID_EDIT_FIND, L"Find the given text\nFind"},
    {ID_EDIT_PASTE, L"Insert what the clipboard holds\nPaste"},
    {ID_EDIT_SELECT_ALL, L"Select the whole document\nSelect All"},
    {ID_EDIT_UNDO, L"Undo the last action\nUndo"},
    {ID_EDIT_REDO, L"Redo the action undone last\nRedo"},
    {ID_APP_ABOUT, L"Show the program's name, version and copyright\nAbout"},
    {ID_APP_EXIT, L"Quit the program\nExit"},
    {ID_HELP_INDEX, L"List the help topics\nHelp Topics"},
    {ID_HELP, L"Show help for the current task\nHelp"},
    {ID_VIEW_TOOLBAR, L"Show or hide the toolbar\nToolbar"},
    {ID_VIEW_STATUS_BAR, L"Show or hide the status bar\nStatus Bar"},
    {AFX_IDS_IDLEMESSAGE, L"Ready"},
    {AFX_IDS_SCSIZE, L"Change the window's size\nSize"},
    {AFX_IDS_SCMOVE, L"Change the window's position\nMove"},
    {AFX_IDS_SCMINIMIZE, L"Reduce the window to an icon\nMinimize"},
    {AFX_IDS_SCMAXIMIZE, L"Enlarge the window to full size\nMaximize"},
    {AFX_IDS_SCCLOSE, L"Close the window\nClose"},
    {AFX_IDS_SCRESTORE, L"Give the window its normal size\nRestore"},
};

} // namespace

std::optional<std::wstring> FrameworkString(UINT id) {
    for (const Entry& entry : kStrings)
        if (entry.id == id)
            return std::wstring(entry.text);
    return std::nullopt;
}

} // namespace zk3x::framework

int AfxLoadString(UINT id, LPWSTR buffer, UINT size) {
    if (buffer == nullptr || size == 0)
        return 0;
    std::wstring text = zk3x::shell::FindString(nullptr, id).value_or(std::wstring());
    if (text.empty())
        text = zk3x::framework::FrameworkString(id).value_or(std::wstring());
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}
