// Has code inside the program do what code of another party in the process
// would, in the window's own thread (inside_hook), and says what came of it.
//
// usage: inside_call focus-form     prints the class of the window that then
//                                    has the focus
//        inside_call load NAME.dll  prints the path the library was loaded from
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
    HMODULE hook = LoadLibraryW(L"inside_hook.dll");
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(hook, "InsideHook")));
    if (procedure == nullptr) {
        return false;
    }
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, procedure, hook,
                                        GetWindowThreadProcessId(window, nullptr));
    if (installed == nullptr) {
        return false;
    }
    DWORD_PTR answer = 0;
    const bool answered = SendMessageTimeoutW(window, InsideRequestMessage(), what, detail,
                                              SMTO_ABORTIFHUNG, 10000, &answer) != 0;
    UnhookWindowsHookEx(installed);
    return answered;
}

int FocusForm(HWND window) {
    if (!AskInside(window, kFocusForm, 0)) {
        return Fail("the program did not answer");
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
    const bool answered = name != 0 && AskInside(window, kLoadLibraryByName, name);
    GlobalDeleteAtom(name);
    if (!answered) {
        return Fail("the program did not answer");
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
