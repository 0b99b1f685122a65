#include "qt_start.h"

#include "environment.h"
#include "platform.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include <array>

namespace vcl {

namespace {

constexpr std::array kDesktopNotices{
    // A platform plugin that cannot start ends Qt with an abort and advice to
    // reinstall (6.4, 6.8, 6.11): the program says why in one line instead.
    QtNotice{nullptr, ".*", {.qtStarting = true, .fatal = true}, EndForFailedPlatform},
    // While Qt starts, its platform plugins' complaints (some, like
    // Wayland's, under no category) and its note that the session has no
    // XDG_RUNTIME_DIR: what matters of them the program says itself.
    QtNotice{nullptr, ".*", {.qtStarting = true}, nullptr},
    // A window's shared-memory image asked of an X server that has just gone
    // (6.4, 6.8); the broken connection itself is told in one line.
    QtNotice{"qt.qpa.xcb",
             R"(xcb_shm_create_segment\(\) failed for size \d+)",
             {.x11ConnectionFailed = true},
             nullptr},
};

} // namespace

std::span<const QtNotice> DesktopNotices() {
    return kDesktopNotices;
}

QtAccessibilityBusSearch WhereQtSeeksAccessibilityBus() {
    QtAccessibilityBusSearch search;
    if (const char* address = Variable("AT_SPI_BUS_ADDRESS"); IsSet(address)) {
        search.address = address;
    }
    // Without a display Qt's X11 platform fails before the bridge asks anything.
    search.asksX11RootWindow = search.address.empty() && QtOpensX11() && IsSet(Variable("DISPLAY"));
    search.alwaysOn = Variable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != nullptr;
    // Qt 6.4's bridge reads ScreenReaderEnabled and IsEnabled when it starts or
    // when the launcher appears, and never follows their change; 6.8's does.
    search.deafToLaterScreenReaders = QLibraryInfo::version() < QVersionNumber(6, 8);
    return search;
}

bool QtClearsStartupToken() {
    return Variable("DESKTOP_STARTUP_ID") != nullptr;
}

} // namespace vcl
