/*
 * Holds one picture selected in a memory context across paints, pairing each Acquire with a
 * Release in Close.
 */
#include "skin-kit/PictureContext.h"

CPictureContext::~CPictureContext() {
    Close();
}

CCoolDC& CPictureContext::Open(CCoolBitmap& picture, HDC compatible) {
    if (m_picture == &picture && picture.m_hObject != nullptr)
        return m_dc;
    Close();
    picture.Acquire();
    m_dc.CreateCompatibleDC(compatible);
    m_previous = m_dc.SelectObject(picture.m_hObject);
    m_picture = &picture;
    return m_dc;
}

void CPictureContext::Close() {
    if (m_picture == nullptr)
        return;
    // The old object goes back in first, since a bitmap still selected cannot be deleted or
    // selected elsewhere.
    m_dc.SelectObject(m_previous);
    m_dc.DeleteDC();
    m_previous = nullptr;
    CCoolBitmap* picture = m_picture;
    m_picture = nullptr;
    picture->Release(TRUE);
}

void CPictureContext::EndOfPaint() {
    if (m_picture != nullptr && m_picture->Parks())
        Close();
}
