#include "qt_messages.h"

#include "x11.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>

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
bool TextMatches(const QtNotice& notice, const QString& text) {
    const QString pattern =
        QRegularExpression::anchoredPattern(QString::fromLatin1(notice.pattern));
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

// Set once, before Qt starts; Qt may speak from any thread.
std::span<const QtNotice> filteredNotices;
QtMessageHandler nextHandler = nullptr;
std::atomic<bool> qtStarting{false};

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool starting = qtStarting.load();
    // The X connection is asked of only once Qt has made it.
    const MessageCircumstances now{starting, type == QtFatalMsg,
                                   !starting && X11ConnectionFailed()};
    const QtNotice* notice = MatchingNotice(filteredNotices, context.category, text, now);
    if (notice == nullptr) {
        nextHandler(type, context, text);
    } else if (notice->answer != nullptr && starting) {
        notice->answer();
    } else if (notice->answer != nullptr) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), notice->answer,
                                  Qt::QueuedConnection);
    }
}

} // namespace

const QtNotice* MatchingNotice(std::span<const QtNotice> notices, const char* category,
                               const QString& text, MessageCircumstances now) {
    const auto found = std::ranges::find_if(notices, [&](const QtNotice& notice) {
        return Applies(notice.when, now) && CategoryMatches(notice, category) &&
               TextMatches(notice, text);
    });
    return found == notices.end() ? nullptr : &*found;
}

void InstallQtMessageFilter(std::span<const QtNotice> notices) {
    [[maybe_unused]] static const bool installed = [notices] {
        filteredNotices = notices;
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
