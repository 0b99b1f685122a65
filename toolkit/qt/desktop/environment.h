#pragma once

// The process's environment, read and set by name, and its one line to the
// user on stderr.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// The environment is set only on the main thread before Qt starts, and only
// while fontconfig's thread is not running (desktop.h); the bus probe's thread
// never reads it (buses.cpp), so reading it is safe at any time.
inline const char* Variable(const char* name) {
    return std::getenv(name); // NOLINT(concurrency-mt-unsafe)
}

// Whether a variable's value says anything: set, and not empty.
inline bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The entries of a variable's list, such as PATH, in order; empty ones left out.
inline std::vector<std::string> EntriesOf(std::string_view list, char separator) {
    std::vector<std::string> entries;
    while (!list.empty()) {
        const std::string_view entry = list.substr(0, list.find(separator));
        list.remove_prefix(std::min(list.size(), entry.size() + 1));
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
    }
    return entries;
}

// Only before Qt starts.
inline void SetVariable(const char* name, const char* value) {
    setenv(name, value, 1); // NOLINT(concurrency-mt-unsafe): no thread reads it
}

// One line on stderr, after the program's name.
inline void TellUser(const std::string& sentence) {
    // Nothing is left to do if stderr itself fails.
    static_cast<void>(std::fprintf(stderr, "duel: %s\n", sentence.c_str()));
}

} // namespace vcl
