#pragma once

// What the Win32 backend's parts share; never included outside toolkit/win32.

#include "graphic_controls.h"
#include "toolkit/components.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace vcl {

struct TForm::Impl {
    GraphicControls graphics;
    TForm* form = nullptr;
    HWND window = nullptr;
    HFONT font = nullptr;
    // The form's colour, painted under the form and under its labels.
    HBRUSH background = nullptr;
    // Design pixels to screen pixels (scale.h).
    double scale = 1.0;
    // Client size as asked for; the window rectangle follows from it.
    int clientWidth = 0;
    int clientHeight = 0;
    bool shown = false;

    ~Impl();
    void ApplyClientSize() const;
};

struct TApplication::Impl {
    void Start();
    void RunMessageLoop();
    void Stop();
};

// A child control's record, kept in its window's GWLP_USERDATA so the form's
// window procedure can route messages back to it.
struct ChildControl {
    enum class Kind { Button };
    Kind kind;
    TComponent* owner;
};

std::wstring ToWide(std::string_view text);
std::string ToUtf8(const std::wstring& text);
COLORREF ToColorRef(TColor color);
HINSTANCE ProgramInstance();

// Posted to a form to hand its changed labels to the paint pass.
inline constexpr UINT kRepaintChanged = WM_APP + 1;

// Paints the form's labels that meet dc's clipping region, in the form's font.
void PaintLabels(HDC dc, const TForm::Impl& form);

// Creates a child window of the given class on parent's window, in its font.
HWND CreateChild(const wchar_t* windowClass, DWORD style, TForm& parent, ChildControl& control);

} // namespace vcl
