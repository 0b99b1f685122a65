#pragma once

// What inside_call sends to the program's window and inside_hook carries out
// in the window's own thread, as code inside the program (automation, a
// screen reader's or another program's injected library) would: one
// registered message, wParam the verb, lParam a global atom whose name is the
// verb's argument, or 0 for a verb that takes none.

#include <windows.h>

inline constexpr const wchar_t* kInsideHookLibrary = L"inside_hook.dll";
inline constexpr const char* kInsideHookProcedure = "InsideHook";

enum InsideVerb : WPARAM {
    // A second top-level window of the program's own process, titled "Plain".
    kOpenWindow = 1,
    // WM_DPICHANGED with a suggested rectangle; the argument is
    // "NEW_DPI OLD_DPI LEFT TOP", the rectangle's top-left corner.
    kChangeDpi = 2,
    // SetFocus on the form itself.
    kFocusForm = 3,
    // LoadLibraryW with the library's bare name, the argument, as such code
    // loads one.
    kLoadLibraryByName = 4,
    // Every accessible method called as a careless or hostile in-process
    // client would; the argument is the path of the file the findings go to.
    kExamineAccessible = 5,
};

inline UINT InsideRequestMessage() {
    return RegisterWindowMessageW(L"DuelTestInsideRequest");
}
