// An icon in the notification area for a top-level window: a left press
// shows the hidden window or hides the visible one, a right press opens a
// small menu with "Show"/"Hide" and "Exit" in the user-interface language.
//
// The owner routes the icon's callback message (WM_TRAYNOTIFY) to
// OnTrayNotify and every command to OnTrayCommand first. The icon stays
// until RemoveTrayIcon: the destructor leaves it, so the owner removes it
// when it is destroyed.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/framework/menu.h"
#include "platform/ui/shell/notify_icon.h"
#include "platform/window/window_messages.h"

class CWnd;

inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 244; // 0x4F4
inline constexpr UINT ID_TRAY_SHOWHIDE = 34111;      // 0x853F
inline constexpr UINT ID_TRAY_EXIT = 34112;          // 0x8540

class CQVTaskbar {
public:
    CQVTaskbar();
    virtual ~CQVTaskbar();
    CQVTaskbar(const CQVTaskbar&) = delete;
    CQVTaskbar& operator=(const CQVTaskbar&) = delete;

    // tip: null for the owner's title (63 characters at most), else up to
    // 127 characters; iconId: 0 for the owner's small icon; owner: null for
    // the application's main window. Returns the shell's result.
    BOOL AddTrayIcon(const wchar_t* tip = nullptr, UINT iconId = 0, CWnd* owner = nullptr);
    BOOL RemoveTrayIcon();

    // lParam is the mouse message; always 1.
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    // The low word of wParam is the command; always 1.
    BOOL OnTrayCommand(WPARAM wParam);

    // Items copied into the popup menu after "Show"/"Hide" (not owned).
    void SetExtraMenu(CMenu* menu) { m_pExtraMenu = menu; }
    // Whether the popup menu gets the "Show"/"Hide" and "Exit" items.
    void SetStandardItems(BOOL standard) { m_bStandardItems = standard; }

    CWnd* GetTrayOwner() const { return m_pOwner; }
    CMenu& GetTrayMenu() { return m_popupMenu; }
    const NOTIFYICONDATAW& GetTrayIconData() const { return m_iconData; }

private:
    void ShowOwner(bool raise);
    void BuildMenu();

    CWnd* m_pOwner = nullptr;
    CMenu* m_pExtraMenu = nullptr;
    CMenu m_popupMenu;
    NOTIFYICONDATAW m_iconData{};
    BOOL m_bStandardItems = TRUE;
};
