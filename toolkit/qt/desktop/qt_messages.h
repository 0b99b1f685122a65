#pragma once

// Qt's messages pass through one handler: a notice the table names is dropped
// or answered by the program, every other message goes on to the handler
// that was there before, as Qt says it. Where the user asked Qt for its
// diagnostics (QT_DEBUG_PLUGINS, QT_LOGGING_RULES), nothing is dropped: every
// message goes on as in any Qt program, and the answers still run.

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

namespace vcl {

// What is true when a message arrives; a notice counts only where every
// circumstance it names holds.
struct MessageCircumstances {
    bool qtStarting = false;          // while QApplication is being made
    bool fatal = false;               // a fatal message
    bool x11ConnectionFailed = false; // once the X connection failed, told in a line of its own
};

// One of Qt's notices, as the program meets it.
struct QtNotice {
    const char* category = nullptr; // nullptr for any
    const char* pattern = nullptr;  // the whole text, as a regular expression
    MessageCircumstances when;
    // nullptr: the message is dropped. Else it is dropped and this runs: at
    // once while Qt starts (a fatal message ends the program there), later
    // on the main thread once it has.
    void (*answer)() = nullptr;
};

// The notices, each pattern prepared once.
class NoticeTable {
public:
    explicit NoticeTable(std::span<const QtNotice> notices);

    // The first row that the message matches; nullptr where none does.
    const QtNotice* Matching(const char* category, const QString& text,
                             MessageCircumstances now) const;

private:
    struct Row {
        const QtNotice* notice;
        QRegularExpression pattern;
    };
    std::vector<Row> rows_;
};

// Installs the handler, once in the process; notices outlives the program.
void InstallQtMessageFilter(std::span<const QtNotice> notices);
// Tells the handler whether QApplication is being made.
void SetQtStarting(bool starting);

} // namespace vcl
