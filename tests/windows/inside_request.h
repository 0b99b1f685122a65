#pragma once

// What inside_call sends to the program's window and inside_hook carries out
// in the window's own thread, as code inside the program (automation, a
// screen reader's or another program's injected library) would: wParam says
// what, lParam is a global atom naming the library for kLoadLibraryByName.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

enum InsideRequest : WPARAM {
    // SetFocus on the form itself.
    kFocusForm = 1,
    // LoadLibraryW with the library's bare name, as such code loads one.
    kLoadLibraryByName = 2,
};

inline UINT InsideRequestMessage() {
    return RegisterWindowMessageW(L"DuelTestInsideRequest");
}
