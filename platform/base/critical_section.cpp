#include "platform/base/critical_section.h"

// The recursive mutex is constructed with the structure; initialising and
// deleting have nothing left to do, which also makes a section that is
// deleted twice or entered before initialisation harmless.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    section->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return section->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    section->mutex.unlock();
}
