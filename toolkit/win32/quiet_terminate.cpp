// What ends the program when something the standard library throws is never
// caught (nothing in the program catches). GCC's own handler names the
// exception's type, which links its whole C++ name demangler and a printf
// into the program (about a tenth of it) for a message a windowed program
// started from the desktop has nowhere to show.
//
// Linked into the program as an object of its own, so that the run time's
// reference to the handler finds this one before the library's.

#include <cstdlib>

// NOLINTNEXTLINE(cert-dcl58-cpp): the run time's own hook, replaced at link time.
namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() {
    std::abort();
}

} // namespace __gnu_cxx
