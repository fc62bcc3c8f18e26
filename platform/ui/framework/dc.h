// Device contexts. A CDC owns the context it made (CreateCompatibleDC) or
// was given with Attach and deletes it when it goes; Wrap gives a CDC that
// only borrows a context (the one a message carries). CPaintDC, CClientDC
// and CWindowDC begin and end painting, or get and release a window's
// context, for the time they live.
#pragma once

#include "platform/ui/framework/gdi_objects.h"
#include "platform/ui/wm/winuser.h"

#include <string>

// Only pointers to CWnd appear below, so the forward declaration is enough and the header need not
// include the window class.
class CWnd;

class CDC : public CObject {
public:
    // A default CDC holds no context and owns nothing: both handles are null and owned_ is false.
    CDC() = default;
    ~CDC() override;
    // Two copies would share one handle, and an owned context could then be deleted twice.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    // The move constructor lets a function return a CDC by value, as Wrap does. There is no move
    // assignment, so a wrapped context must initialise a new variable and can't be assigned to an
    // existing one.
    CDC(CDC&& other) noexcept;

    // A CDC that uses `dc` without deleting it.
    static CDC Wrap(HDC dc);

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL Attach(HDC dc);
    HDC Detach();
    // A bare nullptr matches both this overload and the HDC one, so the call doesn't compile until
    // the argument is cast to one of the two types.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL CreateCompatibleDC(HDC dc);
    BOOL DeleteDC();

    // GDI hands back the object that was selected before. Keep it and select it again before
    // deleting the new one, because an object must not be deleted while a context still has it
    // selected.
    HGDIOBJ SelectObject(HGDIOBJ object);
    HGDIOBJ SelectObject(CGdiObject* object);
    HGDIOBJ SelectStockObject(int index);
    int SaveDC();
    // In GDI a positive argument is the number SaveDC returned, and -1 means the latest saved
    // state.
    BOOL RestoreDC(int saved);
    int GetDeviceCaps(int index) const;
    HGDIOBJ GetCurrentObject(UINT type) const;
    HBITMAP GetCurrentBitmap() const;
    HFONT GetCurrentFont() const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT align);
    int SetROP2(int mode);
    int SetStretchBltMode(int mode);
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetWindowOrg(int x, int y);

    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Polyline(const POINT* points, int count);
    void FillRect(const RECT* rect, HBRUSH brush);
    void FillRect(const RECT* rect, CBrush* brush);
    void FrameRect(const RECT* rect, HBRUSH brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    // Takes a width and height, where Rectangle takes edges: x 10 and width 30 here correspond to
    // left 10 and right 40 there.
    void FillSolidRect(int x, int y, int width, int height, COLORREF color);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    // The rectangle isn't const because DrawEdge with BF_ADJUST shrinks it to the area inside the
    // edge.
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    void DrawFocusRect(const RECT* rect);
    void InvertRect(const RECT* rect);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                    int widthSource, int heightSource, DWORD rop);
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIconEx(int x, int y, HICON icon, int width, int height);

    BOOL FillRgn(CRgn* region, CBrush* brush);
    BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);
    int SelectClipRgn(CRgn* region);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect);
    // Clipping by intersection can only narrow the region; put SaveDC and RestoreDC around it to
    // get the wider one back.
    int IntersectClipRect(int left, int top, int right, int bottom);
    int GetClipBox(LPRECT rect) const;
    virtual BOOL PtVisible(int x, int y) const;
    virtual BOOL RectVisible(const RECT* rect) const;

    virtual BOOL TextOut(int x, int y, const wchar_t* text, int count);
    BOOL TextOut(int x, int y, const std::wstring& text);
    virtual BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text,
                            UINT count, const INT* widths);
    virtual CSize TabbedTextOut(int x, int y, const wchar_t* text, int count, int tabCount,
                                const INT* tabStops, int tabOrigin);
    // With DT_CALCRECT, DrawText draws nothing and writes the measured size into the rectangle.
    virtual int DrawText(const wchar_t* text, int count, LPRECT rect, UINT format);
    int DrawText(const std::wstring& text, LPRECT rect, UINT format);
    CSize GetTextExtent(const wchar_t* text, int count) const;
    CSize GetTextExtent(const std::wstring& text) const;
    BOOL GetTextMetrics(LPTEXTMETRICW metrics) const;

private:
    // Tells a context this object must delete from one it merely borrows.
    bool owned_ = false;
};

// BeginPaint clears the window's update region, so this type belongs in a WM_PAINT handler. The
// class declares a destructor and its base can't be copied, so it can be neither copied nor moved.
class CPaintDC : public CDC {
public:
    // Throws CResourceException when painting can't begin.
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    // Kept because ending the paint needs the window as well as the context.
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};
