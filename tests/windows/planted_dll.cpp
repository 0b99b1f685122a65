// A DLL an attacker puts beside the program under the name of a system
// library. It exports nothing; its DllMain only leaves a file named after
// itself in the folder DUEL_PLANTED_MARKERS names, so a test sees that it ran.

#include <windows.h>

#include <string>

namespace {

std::wstring OwnName(HMODULE self) {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(self, path.data(), MAX_PATH));
    return path.substr(path.find_last_of(L"\\/") + 1);
}

void LeaveMarker(HMODULE self) {
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetEnvironmentVariableW(L"DUEL_PLANTED_MARKERS", folder.data(), MAX_PATH));
    if (folder.empty()) {
        return;
    }
    const std::wstring marker = folder + L"\\" + OwnName(self) + L".ran";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        LeaveMarker(self);
    }
    return TRUE;
}
