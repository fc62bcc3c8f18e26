// The ASIO latency panel's application: one dialog per user at a time. A
// newer start closes the dialog that is open and shows its own, so the
// panel the user asked for last is the one on the screen.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/framework/win_app.h"

#include <string>

class CAsioCPLApp : public CWinApp {
public:
    CAsioCPLApp();
    ~CAsioCPLApp() override;

    BOOL InitInstance() override;

    // Takes the panel's instance name and, when an older panel holds it,
    // asks that panel's dialog to close. Runs before any window exists.
    // True when an older panel was found and told.
    bool ClaimInstance();

private:
    // Kept open until the process ends: while it is, a newer start knows
    // this panel is there.
    HANDLE instanceSemaphore_ = nullptr;
};
