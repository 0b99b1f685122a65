#include "x11.h"

#include "environment.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

// Xlib's macros clash with Qt's names: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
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

std::string AccessibilityBusOfDisplay(const std::string& name) {
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(name.c_str()),
                                                                     XCloseDisplay);
    const Atom property =
        display ? XInternAtom(display.get(), "AT_SPI_BUS", True) : static_cast<Atom>(None);
    if (property == None) {
        return {};
    }
    // Qt's platform reads at most 128 words of it.
    constexpr long kLongestRead = 128;
    Atom type = None;
    int format = 0;
    unsigned long length = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), property, 0,
                           kLongestRead, False, XA_STRING, &type, &format, &length, &left, &data);
    const std::unique_ptr<unsigned char, decltype(&XFree)> value(data, XFree);
    if (status != Success || !value || type != XA_STRING || format != 8) {
        return {};
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): Xlib's bytes are text
    return {reinterpret_cast<const char*>(value.get()), length};
}

} // namespace vcl
