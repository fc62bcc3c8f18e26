// Facts for a version report: the version resources of our program files,
// the operating system, the DirectX entry of the registry and the preferred
// wave devices. The class has no state; the about page inherits it.
//
// Every text function cuts its text to the buffer's capacity (in characters,
// the terminator included).
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/os_version.h"

#include <optional>
#include <string>
#include <string_view>

class CQVSystemInfo {
public:
    CQVSystemInfo() = default;
    virtual ~CQVSystemInfo();

    // 1 with major, minor, build and revision of `path` (null: this program's
    // own file) in version[0..3]; 0 when `version` is missing, `size` (in
    // bytes) is below 16 or the file has no readable version.
    static int GetFileVersion(DWORD* version, int size, const wchar_t* path);
    // The result of GetFileVersion, the buffer holding "1.02.03.04" or, on
    // failure, the localised text 54466 as it stands ("unknown" when it is
    // empty). A capacity below 10 or a missing buffer gives 0 and writes
    // nothing.
    static int GetFileVersionString(wchar_t* buffer, int capacity, const wchar_t* path);
    // 1 with the system's name and version; 0 (buffer unchanged) on a
    // platform other than Windows 9x and NT.
    static int GetWindowsVersionString(wchar_t* buffer, int capacity);
    // 1 with "9.0c (4.09.00.904)" for the registry's DirectX version; 0 when
    // it can't be read (the buffer then empty).
    static int GetDirectXVersionString(wchar_t* buffer, int capacity);
    // The sound mapper's preferred playback and recording devices, else the
    // first wave device of each direction, else a "No Wave ... installed"
    // text. Either buffer may be missing. Always 1.
    static int GetWaveDeviceNames(wchar_t* playback, int playbackCapacity, wchar_t* record,
                                  int recordCapacity);

    // The text of GetWindowsVersionString for a version record; NT versions
    // other than 4 and 5 (this system's kernel) name the distribution and
    // the kernel release. nullopt for other platforms.
    static std::optional<std::wstring> WindowsVersionText(const OSVERSIONINFOW& info,
                                                          std::wstring_view distribution,
                                                          std::wstring_view kernel);
    // "%d.%d (%d.%02d.%02d.%02d)" with the letter of the two known values.
    static std::wstring DirectXVersionText(const wchar_t* value);
};
