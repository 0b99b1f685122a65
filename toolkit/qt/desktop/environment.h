#pragma once

// The process's environment, read and set by name.

#include "desktop.h"

#include <cstdlib>

namespace vcl {

// Set only before Qt starts, while no thread of the program's runs beside
// (desktop.cpp joins fontconfig's first).
inline const char* Variable(const char* name) {
    return std::getenv(name); // NOLINT(concurrency-mt-unsafe)
}

// Whether a variable's value says anything: set, and not empty.
inline bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// Only before Qt starts.
inline void SetVariable(const char* name, const char* value) {
    setenv(name, value, 1); // NOLINT(concurrency-mt-unsafe): no thread beside
}

} // namespace vcl
