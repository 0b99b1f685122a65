#include "harmless_notices.h"

#include "start_up.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace vcl {

namespace {

struct Notice {
    const char* category;
    const char* text;
    // The text is followed by a number, a size, in decimal digits.
    bool sizeFollows;
    // Harmless only once the X connection has failed.
    bool afterXFailure;
};

constexpr std::array kHarmlessNotices{
    // Qt 6.8's AT-SPI bridge sends no event for a destroyed window; Orca 48
    // asks for it anyway, and learns of closed windows by other events.
    Notice{"qt.accessibility.atspi", R"(Subscription string not handled: "Window:Destroy:")", false,
           false},
    // Orca 51 asks a program for a private bus of its own, which Qt 6.11's
    // bridge does not offer; Orca then goes on over the accessibility bus.
    Notice{
        "qt.accessibility.atspi",
        R"(AtSpiAdaptor::applicationInterface does not implement "GetApplicationBusAddress" "/org/a11y/atspi/accessible/root")",
        false, false},
    // A window's shared-memory image asked of an X server that has just gone;
    // the broken connection itself is told in one line.
    Notice{"qt.qpa.xcb", "xcb_shm_create_segment() failed for size ", true, true},
};

bool SaysNotice(const QString& text, const Notice& notice) {
    const QLatin1StringView words(notice.text);
    if (!notice.sizeFollows) {
        return text == words;
    }
    const QStringView size = QStringView(text).sliced(std::min(text.size(), words.size()));
    return text.startsWith(words) && !size.isEmpty() &&
           std::ranges::all_of(size, [](QChar digit) { return digit.isDigit(); });
}

std::atomic<QtMessageHandler> nextHandler{nullptr};

void DropHarmlessNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!IsHarmlessNotice(context.category, text, X11ConnectionFailed())) {
        nextHandler.load()(type, context, text);
    }
}

} // namespace

bool IsHarmlessNotice(const char* category, const QString& text, bool xConnectionFailed) {
    return category != nullptr && std::ranges::any_of(kHarmlessNotices, [&](const Notice& notice) {
               return std::strcmp(category, notice.category) == 0 &&
                      (!notice.afterXFailure || xConnectionFailed) && SaysNotice(text, notice);
           });
}

void PassOnAllButHarmlessNotices(QtMessageHandler next) {
    nextHandler.store(next);
    qInstallMessageHandler(DropHarmlessNotices);
}

} // namespace vcl
