#include "x11.h"

#include "environment.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace vcl {

namespace {

// Qt's X11 connection; nullptr where there is none.
const QNativeInterface::QX11Application* QtX11() {
    return qGuiApp == nullptr ? nullptr
                              : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

Display* X11Display() {
    const auto* x11 = QtX11();
    return x11 == nullptr ? nullptr : x11->display();
}

// Xlib's own handler, and Qt's before it, would say it in three lines.
int EndForBrokenConnection(Display*) {
    const char* display = Variable("DISPLAY");
    TellUser(std::string("the X11 connection broke (DISPLAY=") +
             (display == nullptr ? "" : display) + "); the X server has gone");
    // Xlib would end the program anyway if this returned. _Exit skips exit handlers and static
    // destructors, so none of them gets to use the broken connection.
    std::_Exit(1);
}

// Another client may destroy the program's window (XDestroyWindow, as
// `xdotool windowclose` does); Qt goes on without it, a process no one can
// see or close. Its end is the close's: the loop ends with 0.
class EndWhenWindowDestroyed final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        constexpr std::uint8_t kSentByClient = 0x80;
        if ((event->response_type & ~kSentByClient) == XCB_DESTROY_NOTIFY &&
            IsTopLevelWindow(static_cast<const xcb_destroy_notify_event_t*>(message)->window)) {
            QCoreApplication::exit(0);
        }
        return false;
    }

private:
    // A window Qt destroys itself is no longer its QWindow's by then.
    static bool IsTopLevelWindow(xcb_window_t window) {
        const auto windows = QGuiApplication::topLevelWindows();
        return std::ranges::any_of(windows, [window](const QWindow* shown) {
            return shown->handle() != nullptr && shown->winId() == window;
        });
    }
};

} // namespace

void WatchX11Connection() {
    if (X11Display() != nullptr) {
        XSetIOErrorHandler(EndForBrokenConnection);
        static EndWhenWindowDestroyed watch;
        QCoreApplication::instance()->installNativeEventFilter(&watch);
    }
}

bool X11ConnectionFailed() {
    const auto* x11 = QtX11();
    return x11 != nullptr && x11->connection() != nullptr &&
           xcb_connection_has_error(x11->connection()) != 0;
}

// Xlib read the resources when it connected; looking costs no round trip.
// Read by Xlib's own resource manager, as Qt reads them.
std::string XftDotsPerInch() {
    Display* display = X11Display();
    const char* resources = display == nullptr ? nullptr : XResourceManagerString(display);
    if (resources == nullptr) {
        return {};
    }
    const std::unique_ptr<std::remove_pointer_t<XrmDatabase>, decltype(&XrmDestroyDatabase)>
        database(XrmGetStringDatabase(resources), XrmDestroyDatabase);
    char* type = nullptr;
    XrmValue value{};
    if (!database || XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) == False ||
        value.addr == nullptr) {
        return {};
    }
    return value.addr;
}

// Through xcb, as Qt's platform reads it: a connection's setup and one or two
// round trips, fewer than Xlib's opening takes.
std::string AccessibilityBusOfDisplay(const std::string& name) {
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(name.c_str(), &screenNumber), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        return {};
    }
    constexpr std::string_view kProperty = "AT_SPI_BUS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection.get(),
            xcb_intern_atom(connection.get(), 1, kProperty.size(), kProperty.data()), nullptr),
        std::free);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int skipped = 0; skipped < screenNumber && screens.rem > 0; ++skipped) {
        xcb_screen_next(&screens);
    }
    if (!atom || atom->atom == XCB_ATOM_NONE || screens.rem == 0) {
        return {};
    }
    // Qt's platform reads at most 128 words of it.
    constexpr std::uint32_t kLongestRead = 128;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), 0, screens.data->root, atom->atom,
                                                XCB_ATOM_STRING, 0, kLongestRead),
                               nullptr),
        std::free);
    if (!value || value->type != XCB_ATOM_STRING || value->format != 8) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(value.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(value.get()))};
}

} // namespace vcl
