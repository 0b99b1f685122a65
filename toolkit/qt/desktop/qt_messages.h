#pragma once

// Qt's messages pass through one handler: a notice the table names is dropped
// or answered by the program, every other message goes on to the handler
// that was there before, as Qt says it.

#include <QString>
#include <QtGlobal>

#include <span>

namespace vcl {

// One of Qt's notices, as the program meets it.
struct QtNotice {
    enum class Match {
        Exact,             // the text, and nothing more
        Opening,           // the text, then anything
        OpeningThenNumber, // the text, then a size in decimal digits
    };
    enum class When {
        Always,
        QtStarting,          // while QApplication is being made
        QtFailsToStart,      // a fatal message while QApplication is being made
        X11ConnectionFailed, // once the X connection failed, told in a line of its own
    };

    const char* category; // nullptr for any
    const char* text;     // nullptr for any
    Match match;
    When when;
    // nullptr: the message is dropped. Else it is dropped and this runs: at
    // once while Qt starts (a fatal message ends the program there), later
    // on the main thread once it has.
    void (*answer)();
};

// What is true when a message arrives.
struct MessageCircumstances {
    bool qtStarting = false;
    bool x11ConnectionFailed = false;
};

// The table's first row that the message matches; nullptr where none does.
const QtNotice* MatchingNotice(std::span<const QtNotice> notices, QtMsgType type,
                               const char* category, const QString& text, MessageCircumstances now);

// Installs the handler, once in the process; notices outlives the program.
void InstallQtMessageFilter(std::span<const QtNotice> notices);
// Tells the handler whether QApplication is being made.
void SetQtStarting(bool starting);

} // namespace vcl
