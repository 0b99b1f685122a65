# Debian's hardening for the native program, as its own packages are built:
# a stack protector, fortified libc calls, control-flow protection, a
# position-independent executable and relocations made read-only at start-up.
# Sanitizer builds go without it, since the fortified calls would bypass the
# checks AddressSanitizer puts on the plain ones.
include(CheckPIESupported)

add_library(duel_hardening INTERFACE)
if(WIN32)
    # The linker marks the exe DYNAMIC_BASE and NX_COMPAT by itself. The stack
    # protector's run time is the program's own (its canary from the system's
    # random generator, not from the crypto provider as GCC's libssp draws
    # it), linked after every library that uses it and compiled without it, so
    # it takes the Win32 definitions alone rather than duel_warnings.
    add_library(duel_stack_guard STATIC ${PROJECT_SOURCE_DIR}/toolkit/win32/stack_guard.cpp)
    target_compile_options(duel_stack_guard PRIVATE -fno-stack-protector -Wall -Wextra -Wpedantic)
    target_link_libraries(duel_stack_guard PRIVATE duel_win32 advapi32)
    target_compile_options(duel_hardening INTERFACE -fstack-protector-strong)
    target_link_libraries(duel_hardening INTERFACE duel_stack_guard)
elseif(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    # The suite checks the program for it.
    set(DUEL_HARDENED TRUE)
    check_pie_supported(LANGUAGES CXX)
    set_target_properties(duel_hardening PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)
    target_compile_options(duel_hardening INTERFACE -fstack-protector-strong -fstack-clash-protection)
    # glibc fortifies only optimised code and warns about the rest.
    target_compile_definitions(duel_hardening INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
        target_compile_options(duel_hardening INTERFACE -fcf-protection)
    endif()
    target_link_options(duel_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
