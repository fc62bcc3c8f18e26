// WaitForSingleObject and WaitForMultipleObjects over every kernel object.
#pragma once

#include "platform/base/win_types.h"

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
