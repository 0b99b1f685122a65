#pragma once

// What send_dpi_change sends to the program's window and dpi_hook turns into
// WM_DPICHANGED: wParam MAKEWPARAM(new dpi, old dpi), lParam MAKELPARAM(left,
// top) of the suggested rectangle.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

inline UINT DpiChangeRequest() {
    return RegisterWindowMessageW(L"DuelTestDpiChangeRequest");
}
