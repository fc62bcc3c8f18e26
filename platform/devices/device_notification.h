// Device-change notification of windows: a window registers for the device
// interfaces of a class (or of every class) and then receives WM_DEVICECHANGE
// for their arrival and removal, sent to it synchronously from the driver's
// broadcast thread as Windows does, with a DEV_BROADCAST_DEVICEINTERFACE_A
// that carries the device name. Broadcasts of other device types (volumes,
// ports) reach every registered window. A window gets each broadcast once,
// however many of its registrations match.
#pragma once

#include "platform/base/win_types.h"
#include "platform/devices/device_broadcast.h"

// `recipient` is an HWND (DEVICE_NOTIFY_WINDOW_HANDLE); `filter` a
// DEV_BROADCAST_DEVICEINTERFACE_A whose class counts unless `flags` has
// DEVICE_NOTIFY_ALL_INTERFACE_CLASSES. Null with ERROR_INVALID_PARAMETER for
// a filter or flags this system doesn't know, ERROR_INVALID_WINDOW_HANDLE for
// a window that doesn't exist.
HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);
