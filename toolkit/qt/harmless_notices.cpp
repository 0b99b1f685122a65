#include "harmless_notices.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace vcl {

namespace {

struct Notice {
    const char* category;
    const char* text;
};

constexpr std::array kHarmlessNotices{
    // Qt 6.8's AT-SPI bridge sends no event for a destroyed window; Orca 48
    // asks for it anyway, and learns of closed windows by other events.
    Notice{"qt.accessibility.atspi", R"(Subscription string not handled: "Window:Destroy:")"},
};

std::atomic<QtMessageHandler> nextHandler{nullptr};

bool IsHarmless(const char* category, const QString& text) {
    return category != nullptr && std::ranges::any_of(kHarmlessNotices, [&](const Notice& notice) {
               return std::strcmp(category, notice.category) == 0 &&
                      text == QLatin1StringView(notice.text);
           });
}

void DropHarmlessNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!IsHarmless(context.category, text)) {
        nextHandler.load()(type, context, text);
    }
}

} // namespace

void PassOnAllButHarmlessNotices(QtMessageHandler next) {
    nextHandler.store(next);
    qInstallMessageHandler(DropHarmlessNotices);
}

} // namespace vcl
