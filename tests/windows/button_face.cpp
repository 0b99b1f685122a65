// Prints the system's button-face colour as "red green blue", for the
// screenshots to be compared with what the system itself would paint.

#include <windows.h>

#include <cstdio>

int main() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::printf("%d %d %d\n", GetRValue(face), GetGValue(face), GetBValue(face));
    return 0;
}
