#pragma once

// What the Win32 backend's parts share; never included outside toolkit/win32.

#include "graphic_controls.h"
#include "toolkit/components.h"

#include <windows.h>

#include <map>
#include <string>

namespace vcl {

struct TForm::Impl {
    GraphicControls graphics;
    TForm* form = nullptr;
    HWND window = nullptr;
    // The font as designed (a negative height is a character height at
    // designDpi), and as made for the window's dpi.
    std::wstring fontName;
    int fontHeight = 0;
    int fontCharset = 0;
    int designDpi = 96;
    HFONT font = nullptr;
    // Each caption's extent in that font, measured once: the board only ever
    // shows "o" and "x".
    std::map<std::string, SIZE> captionSizes;
    // The form's colour, painted under the form and under its labels.
    HBRUSH background = nullptr;
    // The icons for the title bar and the taskbar, at the sizes of the dpi;
    // none while the class's own are those sizes.
    HICON smallIcon = nullptr;
    HICON bigIcon = nullptr;
    // The dpi of the window's monitor, and design pixels to screen pixels there
    // (scale.h).
    UINT dpi = 96;
    double scale = 1.0;
    // Client size as asked for, in design pixels; the window rectangle follows.
    int clientWidth = 0;
    int clientHeight = 0;
    bool shown = false;
    // Until the window is first shown its size and its controls' places are
    // only recorded, and the first show applies each once: every move of a
    // window costs the system a round of messages, and the form is laid out
    // piece by piece.
    bool placed = false;
    // Focus cues (the focus rectangle) hidden until the keyboard is used; kept
    // here as well as by the system, since not every system's button honours
    // the window's UI state by itself.
    bool focusCuesHidden = true;

    ~Impl();
    // Font, icons, places and sizes for a window standing at dotsPerInch.
    void FitToDpi(UINT dotsPerInch);
    // The window's size at dotsPerInch, framed as the system frames it there.
    SIZE WindowSize(UINT dotsPerInch) const;
    void ApplyClientSize() const;
    // The window at its client size and its controls at their places, once.
    void Place();
    // Takes WM_UPDATEUISTATE's change to the focus cues.
    void UpdateUiState(WPARAM change);
};

struct TApplication::Impl {
    void Start();
    // WM_QUIT's exit code, or 1 where the loop itself failed.
    int RunMessageLoop();
    void Stop();
};

// A child control's record, kept in its window's GWLP_USERDATA so the form's
// window procedure can route messages back to it.
struct ChildControl {
    enum class Kind { Button };
    Kind kind;
    TComponent* owner;
    // Where the control stands, in design pixels.
    TRect place{};
};

std::wstring ToWide(std::string_view text);
std::string ToUtf8(const std::wstring& text);
COLORREF ToColorRef(TColor color);
HINSTANCE ProgramInstance();

// The UI state of a window whose keyboard cues are hidden.
inline constexpr WPARAM kHiddenCues = UISF_HIDEFOCUS | UISF_HIDEACCEL;

// Posted to a form to hand its changed labels to the paint pass.
inline constexpr UINT kRepaintChanged = WM_APP + 1;

// Paints the form's labels that meet dc's clipping region, in the form's font.
void PaintLabels(HDC dc, const TForm::Impl& form);

// Creates a child window of the given class on parent's window, in its font.
HWND CreateChild(const wchar_t* windowClass, DWORD style, TForm& parent, ChildControl& control);
// Puts the child where its record says, at the scale of its form, once the
// form is placed.
void PlaceChild(HWND child, const ChildControl& control, const TForm::Impl& form);

} // namespace vcl
