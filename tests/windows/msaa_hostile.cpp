// A careless or hostile MSAA client of the Duel window: first a storm of
// WM_GETOBJECT requests whose answers it never collects, measuring the
// program's private bytes before and after; then, through msaa_hostile_hook
// inside the program, every method called with null out-pointers, VT_EMPTY
// and unknown navigation directions.
//
// usage: msaa_hostile REQUESTS REPORT_FILE
//        prints "private bytes before, after" for the storm and the hook's
//        report, one case a line

#include "hook_request.h"
#include "msaa_hostile_request.h"

#include <oleacc.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "msaa_hostile: %s (error %lu)\n", what, GetLastError());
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

bool Examine(HWND window, const wchar_t* report) {
    const ATOM path = GlobalAddAtomW(report);
    if (path == 0) {
        std::fprintf(stderr, "msaa_hostile: cannot name the report in an atom (error %lu)\n",
                     GetLastError());
        return false;
    }
    const bool answered = SendThroughHook(
        "msaa_hostile", window,
        {L"msaa_hostile_hook.dll", "HostileClientHook", HostileClientRequest(), path, 0, 30000});
    GlobalDeleteAtom(path);
    return answered;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: msaa_hostile REQUESTS REPORT_FILE\n", stderr);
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
    const bool examined = Examine(window, argv[2]);
    CloseHandle(process);
    return examined ? 0 : 1;
}
