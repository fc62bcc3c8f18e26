// The standard control classes: buttons, statics, edits, scroll bars,
// trackbars, tooltips, combo boxes, list boxes, list views, tab controls,
// rich edits and menus, each a window class with its own procedure, so that
// the skinned controls can subclass them like any other window.
#pragma once

namespace zk3x::controls {

// Registers every standard class once for the process; later calls do
// nothing. The dialog manager and the framework call it before they create
// controls by class name.
void EnsureStandardControls();

// One class each; every function may be called again (a class that exists
// stays as it is).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterScrollBarClass();
void RegisterTrackbarClass();
void RegisterTooltipClass();
void RegisterComboBoxClass();
void RegisterListBoxClass();
void RegisterListViewClass();
void RegisterTabControlClass();
void RegisterRichEditClass();
void RegisterMenuClasses();

} // namespace zk3x::controls
