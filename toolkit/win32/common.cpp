/*
 * Converts text and colours into what Win32 calls take, and creates and places a form's child
 * windows. CreateChild ties a window to its control record; PlaceChild later positions the window
 * from that record.
 */
#include "backend.h"
#include "scale.h"

namespace vcl {

std::wstring ToWide(std::string_view text) {
    // The conversion call treats a zero length as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // This call only measures. As size is given, no terminating null is counted and the string
    // gets exactly length characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

COLORREF ToColorRef(TColor color) {
    switch (color.kind) {
    case TColor::Kind::ButtonFace:
        return GetSysColor(COLOR_BTNFACE);
    case TColor::Kind::WindowText:
        return GetSysColor(COLOR_WINDOWTEXT);
    case TColor::Kind::Rgb:
        break;
    }
    return RGB(color.red, color.green, color.blue);
}

HINSTANCE ProgramInstance() {
    return GetModuleHandleW(nullptr);
}

HWND CreateChild(const wchar_t* windowClass, DWORD style, TForm& parent, ChildControl& control) {
    HWND child = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                 parent.Backend().window, nullptr, ProgramInstance(), nullptr);
    // The window keeps the record's address, not a copy, so the record must stay where it is while
    // the window lives.
    SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(parent.Backend().font), FALSE);
    return child;
}

void PlaceChild(HWND child, const ChildControl& control, const TForm::Impl& form) {
    if (!form.placed) {
        return;
    }
    // At 144 dpi the scale is 1.5, so a left of 75 gives 112.5 and lands on 113; at 120 dpi it is
    // 1.0 and 75 stays.
    const double scale = form.scale;
    const TRect& place = control.place;
    SetWindowPos(child, nullptr, Scaled(place.left, scale), Scaled(place.top, scale),
                 Scaled(place.width, scale), Scaled(place.height, scale),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace vcl
