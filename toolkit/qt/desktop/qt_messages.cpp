#include "qt_messages.h"

#include "x11.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vcl {

namespace {

bool TextMatches(const QtNotice& notice, const QString& text) {
    if (notice.text == nullptr) {
        return true;
    }
    const QLatin1StringView words(notice.text);
    const QStringView rest = QStringView(text).sliced(std::min(text.size(), words.size()));
    switch (notice.match) {
    case QtNotice::Match::Exact:
        return text == words;
    case QtNotice::Match::Opening:
        return text.startsWith(words);
    case QtNotice::Match::OpeningThenNumber:
        return text.startsWith(words) && !rest.isEmpty() &&
               std::ranges::all_of(rest, [](QChar digit) { return digit.isDigit(); });
    }
    return false;
}

bool Applies(QtNotice::When when, QtMsgType type, MessageCircumstances now) {
    switch (when) {
    case QtNotice::When::Always:
        return true;
    case QtNotice::When::QtStarting:
        return now.qtStarting;
    case QtNotice::When::QtFailsToStart:
        return now.qtStarting && type == QtFatalMsg;
    case QtNotice::When::X11ConnectionFailed:
        return now.x11ConnectionFailed;
    }
    return false;
}

bool CategoryMatches(const QtNotice& notice, const char* category) {
    return notice.category == nullptr ||
           (category != nullptr && std::strcmp(category, notice.category) == 0);
}

// Set once, before Qt starts; Qt may speak from any thread.
std::span<const QtNotice> filteredNotices;
QtMessageHandler nextHandler = nullptr;
std::atomic<bool> qtStarting{false};

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool starting = qtStarting.load();
    // The X connection is asked of only once Qt has made it.
    const MessageCircumstances now{starting, !starting && X11ConnectionFailed()};
    const QtNotice* notice = MatchingNotice(filteredNotices, type, context.category, text, now);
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

const QtNotice* MatchingNotice(std::span<const QtNotice> notices, QtMsgType type,
                               const char* category, const QString& text,
                               MessageCircumstances now) {
    const auto found = std::ranges::find_if(notices, [&](const QtNotice& notice) {
        return Applies(notice.when, type, now) && CategoryMatches(notice, category) &&
               TextMatches(notice, text);
    });
    return found == notices.end() ? nullptr : &*found;
}

void InstallQtMessageFilter(std::span<const QtNotice> notices) {
    static const bool installed = [notices] {
        filteredNotices = notices;
        // Kept before the filter is in place, so that a message from any
        // thread finds it; meanwhile Qt's default handler speaks.
        nextHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(FilterQtMessage);
        return true;
    }();
    static_cast<void>(installed);
}

void SetQtStarting(bool starting) {
    qtStarting.store(starting);
}

} // namespace vcl
