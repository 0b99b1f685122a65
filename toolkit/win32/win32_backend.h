#pragma once

// What the Win32 backend's parts share; never included outside toolkit/win32.

#include "toolkit/components.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace vcl {

struct TForm::Impl {
    HWND window = nullptr;
    HFONT font = nullptr;
    // The form's colour, painted under the form and under its labels.
    HBRUSH background = nullptr;
    // Client size as asked for; the window rectangle follows from it.
    int clientWidth = 0;
    int clientHeight = 0;
    bool shown = false;

    ~Impl();
    void ApplyClientSize() const;
};

// A child control's record, kept in its window's GWLP_USERDATA so the form's
// window procedure can route messages back to it.
struct ChildControl {
    enum class Kind { Label, Button };
    Kind kind;
    TComponent* owner;
    COLORREF textColor = 0;
};

std::wstring ToWide(std::string_view text);
std::string ToUtf8(const std::wstring& text);
COLORREF ToColorRef(TColor color);
HINSTANCE ProgramInstance();

// Creates a child window of the given class on parent's window, in its font.
HWND CreateChild(const wchar_t* windowClass, DWORD style, TForm& parent, ChildControl& control);

} // namespace vcl
