#pragma once

// The process's environment, read and set by name.

#include "desktop.h"

#include <cstdlib>

namespace vcl {

// Set only before Qt starts, while the program has one thread.
inline const char* Variable(const char* name) {
    return std::getenv(name); // NOLINT(concurrency-mt-unsafe)
}

// Whether a variable's value says anything: set, and not empty.
inline bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// Only before Qt starts.
inline void SetVariable(const char* name, const char* value) {
    setenv(name, value, 1); // NOLINT(concurrency-mt-unsafe): one thread yet
}

} // namespace vcl
