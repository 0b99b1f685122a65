#include "late_bound.h"

#include <string>

namespace vcl {

namespace {

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

// The system folder's path to library, for systems whose loader does not
// know LOAD_LIBRARY_SEARCH_SYSTEM32 (Windows 7 without its KB2533623).
std::wstring InSystemFolder(const wchar_t* library) {
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    path.resize(length);
    return path + L"\\" + library;
}

} // namespace

void SearchSystemFolderOnly() {
    // kernel32 is in every process from its start; the call is Windows 8's, or
    // Windows 7's with KB2533623.
    const auto setDefault =
        reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // Without it the current folder at least leaves the search.
        SetDllDirectoryW(L"");
    }
}

HMODULE SystemLibrary(const wchar_t* library) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) {
        return module;
    }
    // The library's own imports are then looked for beside it first.
    const std::wstring path = InSystemFolder(library);
    if (path.empty()) {
        return nullptr;
    }
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace vcl
