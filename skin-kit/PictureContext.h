// A memory context with one of the kit's pictures selected, kept open from
// one paint to the next. A slider's meter repaints many times a second with
// a few small copies; making, selecting and deleting a context for each of
// them would cost more than the copies. Where pictures park their pixels
// between paints (CCoolBitmap::Parks), the context closes at the end of
// every paint instead, so that the picture can park.
#pragma once

#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

class CPictureContext {
public:
    CPictureContext() = default;
    ~CPictureContext();
    CPictureContext(const CPictureContext&) = delete;
    CPictureContext& operator=(const CPictureContext&) = delete;

    // The context with `picture` selected, opened on first use (compatible
    // with `compatible`); a context open on another picture is closed first.
    CCoolDC& Open(CCoolBitmap& picture, HDC compatible);
    // Gives the picture back: it must be closed before it is deleted.
    void Close();
    // The end of a paint: closes where pictures park, else stays open.
    void EndOfPaint();

    bool IsOpen() const { return m_picture != nullptr; }
    CCoolDC& DC() { return m_dc; }

private:
    CCoolBitmap* m_picture = nullptr;
    CCoolDC m_dc;
    HGDIOBJ m_previous = nullptr;
};
