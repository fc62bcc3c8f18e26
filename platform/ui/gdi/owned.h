// Owners for graphics handles in product code: Owned<HBITMAP> frees its
// bitmap when it goes, Owned<HDC> deletes its memory context, Owned<HICON>
// destroys its icon. SelectedObject and SavedDC put a context back as it was.
#pragma once

#include "platform/ui/gdi/wingdi.h"

#include <utility>

namespace zk3x::gdi {

namespace detail {
inline void Free(HDC h) {
    ::DeleteDC(h);
}
inline void Free(HICON h) {
    ::DestroyIcon(h);
}
inline void Free(HBITMAP h) {
    ::DeleteObject(h);
}
inline void Free(HPEN h) {
    ::DeleteObject(h);
}
inline void Free(HBRUSH h) {
    ::DeleteObject(h);
}
inline void Free(HFONT h) {
    ::DeleteObject(h);
}
inline void Free(HRGN h) {
    ::DeleteObject(h);
}
inline void Free(HPALETTE h) {
    ::DeleteObject(h);
}
} // namespace detail

template <class H> class Owned {
public:
    Owned() = default;
    explicit Owned(H handle) : handle_(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~Owned() { Reset(); }

    H Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    H Release() { return std::exchange(handle_, nullptr); }
    void Reset(H handle = nullptr) {
        if (handle_ != nullptr && handle_ != handle)
            detail::Free(handle_);
        handle_ = handle;
    }

private:
    H handle_ = nullptr;
};

// Selects an object into a context for the lifetime of this value, then puts
// the previous one back.
class SelectedObject {
public:
    SelectedObject(HDC hdc, HGDIOBJ object) : hdc_(hdc), previous_(::SelectObject(hdc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ != nullptr)
            ::SelectObject(hdc_, previous_);
    }
    bool Selected() const { return previous_ != nullptr; }

private:
    HDC hdc_;
    HGDIOBJ previous_;
};

// Saves every attribute of a context and restores them at the end of scope.
class SavedDC {
public:
    explicit SavedDC(HDC hdc) : hdc_(hdc), level_(::SaveDC(hdc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() {
        if (level_ > 0)
            ::RestoreDC(hdc_, level_);
    }

private:
    HDC hdc_;
    int level_;
};

} // namespace zk3x::gdi
