// What Qt says while the program runs goes to stderr as Qt says it, but for
// the notices below, each known by its category and its opening words, which
// the program answers itself.

#include "backend.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <string_view>

namespace vcl {

namespace {

struct Notice {
    std::string_view category;
    std::string_view opening;
    // Runs on the main thread, once the notice is held back.
    void (*answer)();
};

constexpr std::array kNotices{
    // Qt's bridge says this of every key press its screen readers' bus did not
    // take in time, twice a press, for as long as that lasts.
    Notice{"default", "QSpiApplication::keyEventError ", CheckKeysReachScreenReaders},
};

QtMessageHandler qtHandler = nullptr;

const Notice* NoticeOf(const QMessageLogContext& context, const QString& message) {
    const std::string_view category = context.category == nullptr ? "" : context.category;
    const auto* found = std::find_if(kNotices.begin(), kNotices.end(), [&](const Notice& notice) {
        return category == notice.category &&
               message.startsWith(QLatin1String(notice.opening.data(),
                                                static_cast<qsizetype>(notice.opening.size())));
    });
    return found == kNotices.end() ? nullptr : found;
}

// Qt may speak from any thread.
void Sort(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const Notice* notice = NoticeOf(context, message);
    if (notice == nullptr) {
        qtHandler(type, context, message);
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), notice->answer, Qt::QueuedConnection);
}

} // namespace

void SortQtMessages() {
    qtHandler = qInstallMessageHandler(Sort);
}

} // namespace vcl
