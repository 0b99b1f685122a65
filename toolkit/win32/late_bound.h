#pragma once

// A system call looked up when the program first needs it, not when it starts:
// for calls that old systems lack, and for libraries most runs never need.
// Libraries come from the system folder alone, never from the program's own
// folder, where anyone who can write there could put a DLL of the same name.

#include <windows.h>

namespace vcl {

// Every library loaded by name from now on, by the program or by the system's
// libraries on its behalf, comes from the system folder alone.
void SearchSystemFolderOnly();

// The system's own copy of library (a file name such as L"oleacc.dll"),
// loaded from the system folder and kept for the rest of the run; null if
// it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* library);

// The call named, or null where the system lacks it.
template <class Call> Call LateBound(const wchar_t* library, const char* name) {
    HMODULE module = SystemLibrary(library);
    if (module == nullptr) {
        return nullptr;
    }
    // void (*)() converts to and from every function pointer type.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace vcl
