#pragma once

// What open_second_window sends to the program's window and second_window_hook
// answers there: a second top-level window of the program's own process.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

inline UINT SecondWindowRequest() {
    return RegisterWindowMessageW(L"DuelTestSecondWindowRequest");
}
