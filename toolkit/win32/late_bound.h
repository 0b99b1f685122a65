#pragma once

// A system call looked up when the program first needs it, not when it starts:
// for calls that old systems lack, and for libraries most runs never need.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vcl {

// The call named, or null where the system lacks it. A library that is not
// loaded yet is loaded and kept for the rest of the run.
template <class Call> Call LateBound(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) {
        module = LoadLibraryW(library);
    }
    if (module == nullptr) {
        return nullptr;
    }
    // void (*)() converts to and from every function pointer type.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace vcl
