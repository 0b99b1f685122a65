#pragma once

// A careless or hostile MSAA client inside the program, in the window's own
// thread: every case's line, "ok" or "FAIL", goes to the report at reportPath,
// and "done" once the last has ended.

#include <windows.h>

void ExamineAsHostileClient(HWND window, const wchar_t* reportPath);
