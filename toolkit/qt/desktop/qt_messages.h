#pragma once

// Qt's messages pass through one handler: a notice the table names is dropped
// or answered by the program, every other message goes on to the handler
// that was there before, as Qt says it. Where the user asked Qt for its
// diagnostics (QT_DEBUG_PLUGINS, QT_LOGGING_RULES), nothing is dropped: every
// message goes on as in any Qt program, and the answers still run.

#include "desktop.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

namespace vcl {

// The notices, each pattern prepared once.
class NoticeTable {
public:
    // The rows of first, then those of then.
    NoticeTable(std::span<const QtNotice> first, std::span<const QtNotice> then);

    // The first row that the message matches; nullptr where none does.
    const QtNotice* Matching(const char* category, const QString& text,
                             MessageCircumstances now) const;

private:
    struct Row {
        const QtNotice* notice = nullptr;
        QRegularExpression pattern;
    };
    std::vector<Row> rows_;
};

// Installs the handler, once in the process, on the desktop's notices
// (qt_start.h) and then toolkitNotices, which outlives the program.
void InstallQtMessageFilter(std::span<const QtNotice> toolkitNotices);
// Tells the handler whether QApplication is being made.
void SetQtStarting(bool starting);

} // namespace vcl
