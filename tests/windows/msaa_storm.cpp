// A careless MSAA client of the Duel window: a storm of WM_GETOBJECT
// requests whose answers it never collects, measuring the program's private
// bytes before and after.
//
// usage: msaa_storm REQUESTS
//        prints "private bytes before, after"

#include <windows.h>

#include <oleacc.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "msaa_storm: %s (error %lu)\n", what, GetLastError());
    return 1;
}

// The process's private committed memory: PagefileUsage, which Windows
// also gives as PrivateUsage and Wine gives alone.
SIZE_T PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        return 0;
    }
    return counters.PagefileUsage;
}

// Requests the window's object requests times and drops every answer, as a
// client that dies or forgets between asking and collecting does.
void Storm(HWND window, long requests) {
    for (long i = 0; i < requests; ++i) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                            SMTO_ABORTIFHUNG, 5000, &answer);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: msaa_storm REQUESTS\n", stderr);
        return 2;
    }
    HWND window = FindWindowW(L"TDuelForm", L"Duel");
    if (window == nullptr) {
        return Fail("no window titled Duel");
    }
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (process == nullptr) {
        return Fail("cannot open the program's process");
    }
    // The first requests load the MSAA and COM libraries; the rest is the storm.
    Storm(window, 100);
    const SIZE_T before = PrivateBytes(process);
    Storm(window, std::wcstol(argv[1], nullptr, 10));
    const SIZE_T after = PrivateBytes(process);
    std::printf("private bytes %lu, %lu\n", static_cast<unsigned long>(before),
                static_cast<unsigned long>(after));
    CloseHandle(process);
    return 0;
}
