#include "qt_messages.h"

#include "environment.h"
#include "qt_start.h"
#include "x11.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace vcl {

namespace {

bool Applies(MessageCircumstances when, MessageCircumstances now) {
    return (!when.qtStarting || now.qtStarting) && (!when.fatal || now.fatal) &&
           (!when.x11ConnectionFailed || now.x11ConnectionFailed);
}

bool CategoryMatches(const QtNotice& notice, const char* category) {
    return notice.category == nullptr ||
           (category != nullptr && std::strcmp(category, notice.category) == 0);
}

// Qt's messages may run over several lines, as its fatal one at start does.
// Compiled at its first match, once: most starts meet no message at all.
QRegularExpression WholeText(const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)),
                              QRegularExpression::DotMatchesEverythingOption);
}

// What the user asks of Qt to find out why it fails: its plugins' search
// (a number, not 0, as Qt reads it), or categories it keeps quiet by default.
bool DiagnosticsAsked() {
    return qEnvironmentVariableIntValue("QT_DEBUG_PLUGINS") != 0 ||
           IsSet(Variable("QT_LOGGING_RULES"));
}

// Set once, before Qt starts; Qt may speak from any thread.
const NoticeTable* filteredNotices = nullptr;
bool passEverything = false;
QtMessageHandler nextHandler = nullptr;
std::atomic<bool> qtStarting{false};

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool starting = qtStarting.load();
    // The X connection is asked of only once Qt has made it.
    const MessageCircumstances now{starting, type == QtFatalMsg,
                                   !starting && X11ConnectionFailed()};
    const QtNotice* notice = filteredNotices->Matching(context.category, text, now);
    if (notice == nullptr || passEverything) {
        nextHandler(type, context, text);
    }
    if (notice == nullptr || notice->answer == nullptr) {
        return;
    }
    if (starting) {
        notice->answer();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), notice->answer,
                                  Qt::QueuedConnection);
    }
}

} // namespace

NoticeTable::NoticeTable(std::span<const QtNotice> first, std::span<const QtNotice> then) {
    rows_.reserve(first.size() + then.size());
    const auto prepared = [](const QtNotice& notice) {
        return Row{&notice, WholeText(notice.pattern)};
    };
    std::ranges::transform(first, std::back_inserter(rows_), prepared);
    std::ranges::transform(then, std::back_inserter(rows_), prepared);
}

const QtNotice* NoticeTable::Matching(const char* category, const QString& text,
                                      MessageCircumstances now) const {
    const auto found = std::ranges::find_if(rows_, [&](const Row& row) {
        return Applies(row.notice->when, now) && CategoryMatches(*row.notice, category) &&
               row.pattern.match(text).hasMatch();
    });
    return found == rows_.end() ? nullptr : found->notice;
}

void InstallQtMessageFilter(std::span<const QtNotice> toolkitNotices) {
    [[maybe_unused]] static const bool installed = [toolkitNotices] {
        static const NoticeTable table(DesktopNotices(), toolkitNotices);
        filteredNotices = &table;
        passEverything = DiagnosticsAsked();
        // Kept before the filter is in place, so that a message from any
        // thread finds it; meanwhile Qt's default handler speaks.
        nextHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(FilterQtMessage);
        return true;
    }();
}

void SetQtStarting(bool starting) {
    qtStarting.store(starting);
}

} // namespace vcl
