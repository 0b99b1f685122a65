// The stack protector's run time for Windows. GCC's own (libssp) draws the
// canary through the legacy crypto provider, which loads rsaenh, crypt32 and
// bcrypt into every start; the system's random generator (RtlGenRandom, in
// advapi32 since Windows XP) gives it without them.
//
// Built without the protector itself: the constructor changes the canary
// that a protected frame of its own would check on return. Linked as a static
// library, so only a program built with the protector pulls it in.

#include <windows.h>

#include <ntsecapi.h>

#include <cstdint>

namespace {

// Where the system has no random bytes to give: a canary that string
// functions cannot write past (it holds a 0 and a line end).
constexpr std::uintptr_t kTerminatorCanary = 0xff0a0000U;

// What Windows' own compilers' stack checks end a process with.
constexpr UINT kStackBufferOverrun = 0xC0000409U;

} // namespace

extern "C" {

// The names the compiler's protected frames refer to.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cppcoreguidelines-avoid-non-const-global-variables)
std::uintptr_t __stack_chk_guard = kTerminatorCanary;

// A smashed stack: nothing in the process can be trusted to run, so it ends
// at once, as the system's own checks end it.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
[[noreturn]] void __stack_chk_fail() {
    TerminateProcess(GetCurrentProcess(), kStackBufferOverrun);
    __builtin_trap();
}

} // extern "C"

namespace {

// Before any other constructor, so that every protected frame sees one canary.
__attribute__((constructor(101))) void DrawCanary() {
    std::uintptr_t canary = 0;
    if (RtlGenRandom(&canary, sizeof canary) && canary != 0) {
        __stack_chk_guard = canary;
    }
}

} // namespace
