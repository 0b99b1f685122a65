#pragma once

// What msaa_hostile sends to the program's window and msaa_hostile_hook
// answers inside the program: wParam is a global atom naming the file the
// hook writes its findings to.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

inline UINT HostileClientRequest() {
    return RegisterWindowMessageW(L"DuelTestHostileClientRequest");
}
