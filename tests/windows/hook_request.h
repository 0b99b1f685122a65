#pragma once

// Has a test's library act inside the program: its hook procedure installed
// in the window's own thread, one request sent to the window and answered
// there, the hook removed. A step that fails says which it was, with the
// error it left then: Wine's SendMessageTimeout sets none when it gives up on
// a receiver, so a later look at the error would report an earlier call's.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

struct HookRequest {
    const wchar_t* library;
    const char* procedure;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT timeoutMs;
};

// True once the window's thread has answered; otherwise tool's line on
// standard error names the step that failed.
inline bool SendThroughHook(const char* tool, HWND window, const HookRequest& request) {
    const auto fail = [tool](const char* step) {
        std::fprintf(stderr, "%s: %s (error %lu)\n", tool, step, GetLastError());
        return false;
    };
    if (request.message == 0) {
        return fail("cannot register the request's message");
    }
    HMODULE library = LoadLibraryW(request.library);
    if (library == nullptr) {
        return fail("cannot load the hook's library");
    }
    const auto procedure = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, request.procedure)));
    if (procedure == nullptr) {
        return fail("no hook procedure in its library");
    }
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, procedure, library,
                                        GetWindowThreadProcessId(window, nullptr));
    if (installed == nullptr) {
        return fail("cannot hook the window's thread");
    }
    SetLastError(ERROR_SUCCESS);
    DWORD_PTR answer = 0;
    const bool answered =
        SendMessageTimeoutW(window, request.message, request.wParam, request.lParam,
                            SMTO_ABORTIFHUNG, request.timeoutMs, &answer) != 0;
    if (!answered) {
        fail("the program did not answer the request");
    }
    UnhookWindowsHookEx(installed);
    return answered;
}
