// The private names the toolkit's workarounds look Qt's objects up by, checked
// on the Qt the program runs on: a Qt that renamed one fails here instead of
// the workaround quietly doing nothing.

#include "qt_quirks.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <array>

namespace {

// Qt keeps the session bus connection it opens under the name the close's
// flush looks for; before it has opened one, that name finds none.
TEST(QtPrivateNames, SessionBusConnectionIsFoundOnceQtOpensIt) {
    // A transport libdbus does not know: the connection fails at once, and is
    // kept by its name all the same, as one to a bus that has gone is.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    int argc = 1;
    std::array<char, 14> name{"toolkit_tests"};
    std::array<char*, 2> argv{name.data(), nullptr};
    const QCoreApplication application(argc, argv.data());
    EXPECT_TRUE(vcl::SessionBusQtOpened().name().isEmpty());
    static_cast<void>(QDBusConnection::sessionBus());
    EXPECT_FALSE(vcl::SessionBusQtOpened().name().isEmpty());
}

} // namespace
