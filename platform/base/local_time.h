// Wall-clock time as the C runtime and the system report it in local time.
#pragma once

#include "platform/base/win_types.h"

// Re-reads the time-zone settings (TZ), so that a changed zone takes effect.
void _tzset();
// "MM/DD/YY" of the local date into `buffer` (at least 9 characters).
char* _strdate(char* buffer);
// "HH:MM:SS" (24 hours) of the local time into `buffer` (at least 9 characters).
char* _strtime(char* buffer);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1 to 12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

void GetLocalTime(LPSYSTEMTIME time);
// The same in UTC.
void GetSystemTime(LPSYSTEMTIME time);
