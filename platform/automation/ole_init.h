// Start-up of the component library on a thread. The component system here
// needs no set-up of its own (activation and calls work on any thread), but
// the calls keep the counting and the results of Windows, so that start-up
// code that checks them runs as written: each thread has its own count and
// concurrency model, the first successful call answers S_OK and later ones
// S_FALSE, a call asking for the other model is refused with
// RPC_E_CHANGED_MODE (and not counted), and each successful call is paired
// with one uninitialisation.
#pragma once

#include "platform/automation/dispatch_types.h"

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
// The apartment model.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// The component library in the apartment model, then OLE itself (counted on
// its own): S_FALSE when the library was initialised on the thread already.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

namespace zk3x::automation {
// How often the calling thread initialised the library and OLE and has not
// uninitialised them yet.
int ComInitCount();
int OleInitCount();
} // namespace zk3x::automation
