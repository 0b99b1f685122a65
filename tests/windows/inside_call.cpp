// Has code inside the program do what code of another party in the process
// would, in the window's own thread (inside_hook), and says what came of it.
// The request is carried by a hook installed in that thread for the one
// request and removed after it.
//
// usage: inside_call open-window        opens a second window of the program's
//                                        own process, titled "Plain"
//        inside_call dpi-change NEW_DPI OLD_DPI LEFT TOP
//                                        tells the window it now stands on a
//                                        monitor of NEW_DPI, its top-left
//                                        corner suggested at LEFT, TOP; prints
//                                        where the window then is
//        inside_call focus-form         prints the class of the window that
//                                        then has the focus
//        inside_call load NAME.dll      prints the path the library was
//                                        loaded from
//        inside_call examine REPORT     calls every accessible method as a
//                                        careless or hostile client would;
//                                        REPORT gets one line per case
#include "inside_request.h"

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const char* const kUsage = "usage: inside_call open-window | dpi-change NEW_DPI OLD_DPI LEFT TOP"
                           " | focus-form | load NAME.dll | examine REPORT\n";

// Names the step that failed on standard error, with the error it left.
void Say(const char* step) {
    std::fprintf(stderr, "inside_call: %s (error %lu)\n", step, GetLastError());
}

int Fail(const char* step) {
    Say(step);
    return 1;
}

// True once the window's thread has answered; otherwise says which step
// failed, with the error it left then: Wine's SendMessageTimeout sets none
// when it gives up on a receiver, so a later look at the error would report
// an earlier call's.
bool SendThroughHook(HWND window, InsideVerb verb, ATOM argument, UINT timeoutMs) {
    const UINT message = InsideRequestMessage();
    if (message == 0) {
        Say("cannot register the request's message");
        return false;
    }
    HMODULE library = LoadLibraryW(kInsideHookLibrary);
    if (library == nullptr) {
        Say("cannot load the hook's library");
        return false;
    }
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, kInsideHookProcedure)));
    if (procedure == nullptr) {
        Say("no hook procedure in its library");
        return false;
    }
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, procedure, library,
                                        GetWindowThreadProcessId(window, nullptr));
    if (installed == nullptr) {
        Say("cannot hook the window's thread");
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    DWORD_PTR answer = 0;
    const bool answered = SendMessageTimeoutW(window, message, verb, argument, SMTO_ABORTIFHUNG,
                                              timeoutMs, &answer) != 0;
    if (!answered) {
        Say("the program did not answer the request");
    }
    UnhookWindowsHookEx(installed);
    return answered;
}

// The verb carried out, its argument named by a global atom for the request.
bool AskInside(HWND window, InsideVerb verb, const std::wstring& argument, UINT timeoutMs) {
    if (argument.empty()) {
        return SendThroughHook(window, verb, 0, timeoutMs);
    }
    const ATOM name = GlobalAddAtomW(argument.c_str());
    if (name == 0) {
        Say("cannot name the request's argument in an atom");
        return false;
    }
    const bool answered = SendThroughHook(window, verb, name, timeoutMs);
    GlobalDeleteAtom(name);
    return answered;
}

int OpenWindow(HWND window, wchar_t**) {
    if (!AskInside(window, kOpenWindow, {}, 5000)) {
        return 1;
    }
    if (FindWindowW(L"Plain", L"Plain") == nullptr) {
        return Fail("no second window opened");
    }
    return 0;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int ChangeDpi(HWND window, wchar_t** arguments) {
    RECT before{};
    GetWindowRect(window, &before);
    std::wstring change;
    for (int i = 0; i < 4; ++i) {
        change += std::to_wstring(std::wcstol(arguments[i], nullptr, 10)) + L" ";
    }
    if (!AskInside(window, kChangeDpi, change, 5000)) {
        return 1;
    }
    RECT after{};
    GetWindowRect(window, &after);
    if (SameRect(after, before)) {
        return Fail("the window did not change");
    }
    std::printf("window %ld,%ld %ld x %ld\n", after.left, after.top, after.right - after.left,
                after.bottom - after.top);
    return 0;
}

int FocusForm(HWND window, wchar_t**) {
    if (!AskInside(window, kFocusForm, {}, 10000)) {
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

int LoadByName(HWND window, wchar_t** arguments) {
    if (!AskInside(window, kLoadLibraryByName, arguments[0], 10000)) {
        return 1;
    }
    PrintLoadedFrom(window, arguments[0]);
    return 0;
}

int Examine(HWND window, wchar_t** arguments) {
    return AskInside(window, kExamineAccessible, arguments[0], 30000) ? 0 : 1;
}

struct Command {
    const wchar_t* name;
    int arguments;
    int (*run)(HWND window, wchar_t** arguments);
};

constexpr Command kCommands[] = {
    {L"open-window", 0, OpenWindow}, {L"dpi-change", 4, ChangeDpi}, {L"focus-form", 0, FocusForm},
    {L"load", 1, LoadByName},        {L"examine", 1, Examine},
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    for (const Command& command : kCommands) {
        if (argc == command.arguments + 2 && std::wcscmp(argv[1], command.name) == 0) {
            HWND window = FindWindowW(L"TDuelForm", L"Duel");
            if (window == nullptr) {
                return Fail("no window titled Duel");
            }
            return command.run(window, argv + 2);
        }
    }
    std::fputs(kUsage, stderr);
    return 2;
}
