/*
 * Keeps two counters and a concurrency model per thread, without locks because the state is
 * thread-local. OLE start-up goes through CoInitializeEx, so each success raises both counters and
 * OleUninitialize lowers both.
 */
#include "platform/automation/ole_init.h"

namespace {

constexpr DWORD kKnownFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

struct ThreadState {
    int com = 0;
    int ole = 0;
    bool apartment = false;
};

thread_local ThreadState t_state;

} // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD flags) {
    if (reserved != nullptr || (flags & ~kKnownFlags) != 0)
        return E_INVALIDARG;
    const bool apartment = (flags & COINIT_APARTMENTTHREADED) != 0;
    // The model is fixed only while the count is above zero; once it is back at zero, the next
    // call may choose the other one.
    if (t_state.com > 0) {
        if (apartment != t_state.apartment)
            return RPC_E_CHANGED_MODE;
        ++t_state.com;
        return S_FALSE;
    }
    t_state.apartment = apartment;
    t_state.com = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    if (t_state.com > 0)
        --t_state.com;
}

HRESULT OleInitialize(LPVOID reserved) {
    const HRESULT com = CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return com;
    ++t_state.ole;
    return com;
}

void OleUninitialize() {
    // Without this check, an unpaired call would take away a count that belongs to CoInitialize.
    if (t_state.ole == 0)
        return;
    --t_state.ole;
    CoUninitialize();
}

namespace zk3x::automation {

int ComInitCount() {
    return t_state.com;
}

int OleInitCount() {
    return t_state.ole;
}

} // namespace zk3x::automation
