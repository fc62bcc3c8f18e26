/*
 * Builds display texts about a file's version, the operating system, DirectX and the wave devices,
 * and copies them into caller buffers. The Get methods collect raw data from version resources,
 * the registry or system calls; WindowsVersionText and DirectXVersionText only turn values handed
 * to them into text. The methods share no state, so they can be called in any order. Results are
 * cut to the buffer by CopyCut.
 */
#include "desktop-utilities/QVSystemInfo.h"

#include "desktop-utilities/QVLocalize.h"
#include "platform/base/environment.h"
#include "platform/base/wide_stdio.h"
#include "platform/settings/registry.h"
#include "platform/ui/shell/version_info.h"
#include "platform/ui/shell/wave_devices.h"

#include <cwchar>
#include <vector>

namespace {

constexpr UINT kUnknownVersionText = 54466;

// One place is kept for the terminator, so capacity 5 holds four characters. A null buffer or a
// capacity below 1 is ignored, which lets callers pass optional buffers straight on.
void CopyCut(wchar_t* buffer, int capacity, std::wstring_view text) {
    if (buffer == nullptr || capacity <= 0)
        return;
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    text.copy(buffer, count);
    buffer[count] = 0;
}

// A negative result from the formatter gives an empty text, so callers don't have to check for
// failure.
std::wstring Format(const wchar_t* format, auto... arguments) {
    wchar_t text[256];
    if (swprintf_s(text, 256, format, arguments...) < 0)
        return {};
    return text;
}

// A string value read into the caller's buffer; false (buffer emptied) when
// it can't be read.
bool ReadString(HKEY key, const wchar_t* name, wchar_t* buffer, int capacity) {
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(capacity) * sizeof(wchar_t);
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    // Other value types are refused because their bytes aren't text. An expandable string is
    // returned with its %variables% as stored.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        buffer[0] = 0;
        return false;
    }
    // A value stored without its terminator still ends inside the buffer.
    const std::size_t length = std::min<std::size_t>(bytes / sizeof(wchar_t), capacity - 1);
    // The stored size may or may not include a terminator: "4.09" gives a length of 5 with one and
    // 4 without, and the text ends properly in both cases. The limit of capacity - 1 keeps this
    // write inside the buffer, so capacity must be at least 1.
    buffer[length] = 0;
    return true;
}

} // namespace

CQVSystemInfo::~CQVSystemInfo() = default;

int CQVSystemInfo::GetFileVersion(DWORD* version, int size, const wchar_t* path) {
    // The size is in bytes: 16 is room for the four DWORDs written at the end. They are written
    // only after every step has succeeded, so a failure leaves the array alone.
    if (version == nullptr || size < 16)
        return 0;
    wchar_t own[MAX_PATH + 1] = {};
    if (path == nullptr) {
        if (GetModuleFileNameW(nullptr, own, MAX_PATH) == 0)
            return 0;
        path = own;
    }
    DWORD handle = 0;
    const DWORD bytes = GetFileVersionInfoSizeW(path, &handle);
    if (bytes == 0)
        return 0;
    std::vector<BYTE> block(bytes);
    if (!GetFileVersionInfoW(path, handle, bytes, block.data()))
        return 0;
    // Will point into block rather than to a copy, so block has to live until the four parts have
    // been read.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length) ||
        fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    // Each DWORD packs two parts, the high word first: 0x00020005 gives 2 and 5.
    version[0] = HIWORD(fixed->dwFileVersionMS);
    version[1] = LOWORD(fixed->dwFileVersionMS);
    version[2] = HIWORD(fixed->dwFileVersionLS);
    version[3] = LOWORD(fixed->dwFileVersionLS);
    return 1;
}

int CQVSystemInfo::GetFileVersionString(wchar_t* buffer, int capacity, const wchar_t* path) {
    if (buffer == nullptr || capacity < 10)
        return 0;
    DWORD version[4] = {};
    const int found = GetFileVersion(version, sizeof version, path);
    if (found) {
        CopyCut(buffer, capacity,
                Format(L"%d.%02d.%02d.%02d", static_cast<int>(version[0]),
                       static_cast<int>(version[1]), static_cast<int>(version[2]),
                       static_cast<int>(version[3])));
        return found;
    }
    // The translation is a text, never a format: a "%s" in it shows as it is.
    CQVLocalize texts;
    // The localiser is built only on this path. Constructing it sets the thread's locale, and its
    // destructor sets the starting language again on return.
    std::wstring unknown = texts.GetString(kUnknownVersionText);
    if (unknown.empty())
        unknown = L"unknown";
    CopyCut(buffer, capacity, unknown);
    return found;
}

std::optional<std::wstring> CQVSystemInfo::WindowsVersionText(const OSVERSIONINFOW& info,
                                                              std::wstring_view distribution,
                                                              std::wstring_view kernel) {
    // wcsnlen bounds the read by the array size, in case the field is full and has no terminator.
    const std::wstring csd(info.szCSDVersion,
                           wcsnlen(info.szCSDVersion, std::size(info.szCSDVersion)));
    const int major = static_cast<int>(info.dwMajorVersion);
    const int minor = static_cast<int>(info.dwMinorVersion);
    const int build = static_cast<int>(info.dwBuildNumber);
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // On this platform the high word of the build number repeats the version, so only the low
        // word is shown: 0x040A08AE gives 2222, hence "4.10.2222".
        const std::wstring number = Format(L"%d.%d.%d", major, minor, build & 0xFFFF);
        const wchar_t* format = minor == 0    ? L"Windows 95%s (%s)"
                                : minor <= 10 ? L"Windows 98%s (%s)"
                                              : L"Windows ME%s (%s)";
        return Format(format, csd.c_str(), number.c_str());
    }
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return std::nullopt;
    if (major == 4)
        return Format(L"Windows NT %d.%d.%d %s", 4, minor, build, csd.c_str());
    // Minor 1, build 2600 and "Service Pack 3" give "Windows XP Service Pack 3 (5.1 Build 2600)".
    if (major == 5) {
        const std::wstring number = Format(L"%d.%d Build %d", 5, minor, build);
        switch (minor) {
        case 0:
            return Format(L"Windows 2000 %s (%s)", csd.c_str(), number.c_str());
        case 1:
            return Format(L"Windows XP %s (%s)", csd.c_str(), number.c_str());
        case 2:
            return Format(L"Windows Server 2003 %s (%s)", csd.c_str(), number.c_str());
        default:
            return Format(L"Windows ??? (%s)", csd.c_str());
        }
    }
    // Any other NT version is this system's kernel.
    std::wstring text = L"Linux";
    // Empty parts are left out with their punctuation. Distribution "Example 12" and kernel
    // "6.1.0" give "Linux, Example 12 (kernel 6.1.0)". Plain joining keeps this text free of the
    // 256-character buffer in Format.
    if (!distribution.empty())
        text += L", " + std::wstring(distribution);
    if (!kernel.empty())
        text += L" (kernel " + std::wstring(kernel) + L")";
    return text;
}

int CQVSystemInfo::GetWindowsVersionString(wchar_t* buffer, int capacity) {
    OSVERSIONINFOW info{};
    // GetVersionExW requires the structure's size to be filled in before the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info))
        return 0;
    const auto text =
        WindowsVersionText(info, zk3x::shell::DistributionName(), zk3x::shell::KernelRelease());
    if (!text)
        return 0;
    CopyCut(buffer, capacity, *text);
    return 1;
}

std::wstring CQVSystemInfo::DirectXVersionText(const wchar_t* value) {
    int a = 0, b = 0, c = 0, d = 0;
    swscanf_s(value, L"%d.%d.%d.%d", &a, &b, &c, &d);
    const wchar_t* format = std::wcscmp(value, L"4.09.00.0904") == 0 ? L"%d.%dc (%d.%02d.%02d.%02d)"
                            : std::wcscmp(value, L"4.09.00.0902") == 0
                                ? L"%d.%db (%d.%02d.%02d.%02d)"
                                : L"%d.%d (%d.%02d.%02d.%02d)";
    return Format(format, b, c, a, b, c, d);
}

int CQVSystemInfo::GetDirectXVersionString(wchar_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0)
        return 0;
    buffer[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\DirectX", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    // The caller's buffer first takes the raw value, so it must have room for that as well:
    // "4.09.00.0904" needs 13 characters with its terminator. A smaller buffer makes the call fail
    // with an empty text.
    const bool read = ReadString(key, L"Version", buffer, capacity);
    RegCloseKey(key);
    if (!read)
        return 0;
    CopyCut(buffer, capacity, DirectXVersionText(std::wstring(buffer).c_str()));
    return 1;
}

int CQVSystemInfo::GetWaveDeviceNames(wchar_t* playback, int playbackCapacity, wchar_t* record,
                                      int recordCapacity) {
    CopyCut(playback, playbackCapacity, L"n.a.");
    CopyCut(record, recordCapacity, L"n.a.");
    bool havePlayback = false, haveRecord = false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Multimedia\\Sound Mapper", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        if (playback != nullptr && playbackCapacity > 0)
            havePlayback = ReadString(key, L"Playback", playback, playbackCapacity);
        if (record != nullptr && recordCapacity > 0)
            haveRecord = ReadString(key, L"Record", record, recordCapacity);
        RegCloseKey(key);
    }
    // Without a readable mapper entry the first device's name is used, or a fixed sentence if
    // there is none or it can't be queried. This also refills a buffer that a failed ReadString
    // has emptied. Playback and record are settled separately, so one may come from the registry
    // and the other from the device list.
    if (playback != nullptr && !havePlayback) {
        WAVEOUTCAPSW caps{};
        if (waveOutGetNumDevs() > 0 &&
            waveOutGetDevCapsW(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
            CopyCut(playback, playbackCapacity, caps.szPname);
        else
            CopyCut(playback, playbackCapacity, L"No Wave Out device installed");
    }
    if (record != nullptr && !haveRecord) {
        WAVEINCAPSW caps{};
        if (waveInGetNumDevs() > 0 && waveInGetDevCapsW(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
            CopyCut(record, recordCapacity, caps.szPname);
        else
            CopyCut(record, recordCapacity, L"No Wave In device installed");
    }
    return 1;
}
