// Has code inside the program do what code of another party in the process
// would, in the window's own thread (inside_hook), and says what came of it.
//
// usage: inside_call focus-form     prints the class of the window that then
//                                    has the focus
//        inside_call load NAME.dll  prints the path the library was loaded from
#include "hook_request.h"
#include "inside_request.h"

#include <psapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "inside_call: %s (error %lu)\n", what, GetLastError());
    return 1;
}

bool AskInside(HWND window, WPARAM what, LPARAM detail) {
    return SendThroughHook(
        "inside_call", window,
        {L"inside_hook.dll", "InsideHook", InsideRequestMessage(), what, detail, 10000});
}

int FocusForm(HWND window) {
    if (!AskInside(window, kFocusForm, 0)) {
        return 1;
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    wchar_t focusClass[64] = L"none";
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) &&
        thread.hwndFocus != nullptr) {
        GetClassNameW(thread.hwndFocus, focusClass, 64);
    }
    std::printf("%ls\n", focusClass);
    return 0;
}

// Where the program's process has the library from, or "none".
void PrintLoadedFrom(HWND window, const wchar_t* library) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    HMODULE modules[512];
    DWORD bytes = 0;
    wchar_t path[MAX_PATH] = L"none";
    if (process != nullptr && EnumProcessModules(process, modules, sizeof modules, &bytes)) {
        for (DWORD i = 0; i < bytes / sizeof modules[0]; ++i) {
            wchar_t name[MAX_PATH] = {};
            if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH) > 0 &&
                _wcsicmp(name, library) == 0) {
                GetModuleFileNameExW(process, modules[i], path, MAX_PATH);
            }
        }
    }
    if (process != nullptr) {
        CloseHandle(process);
    }
    std::printf("%ls\n", path);
}

int LoadByName(HWND window, const wchar_t* library) {
    const ATOM name = GlobalAddAtomW(library);
    if (name == 0) {
        return Fail("cannot name the library in an atom");
    }
    const bool answered = AskInside(window, kLoadLibraryByName, name);
    GlobalDeleteAtom(name);
    if (!answered) {
        return 1;
    }
    PrintLoadedFrom(window, library);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    HWND window = FindWindowW(L"TDuelForm", L"Duel");
    if (window == nullptr) {
        return Fail("no window titled Duel");
    }
    if (argc == 2 && std::wcscmp(argv[1], L"focus-form") == 0) {
        return FocusForm(window);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"load") == 0) {
        return LoadByName(window, argv[2]);
    }
    std::fputs("usage: inside_call focus-form | inside_call load NAME.dll\n", stderr);
    return 2;
}
