#include "qt_quirks.h"

#include "environment.h"
#include "platform.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLibraryInfo>
#include <QList>
#include <QTimer>
#include <QVersionNumber>
#include <QWidget>

#include <array>
#include <cstring>

namespace vcl {

namespace {

// A notice that counts whatever the circumstances.
constexpr MessageCircumstances kAlways{};

constexpr std::array kQtNotices{
    // A platform plugin that cannot start ends Qt with an abort and advice to
    // reinstall (6.4, 6.8, 6.11): the program says why in one line instead.
    QtNotice{nullptr, ".*", {.qtStarting = true, .fatal = true}, EndForFailedPlatform},
    // While Qt starts, its platform plugins' complaints (some, like
    // Wayland's, under no category) and its note that the session has no
    // XDG_RUNTIME_DIR: what matters of them the program says itself.
    QtNotice{nullptr, ".*", {.qtStarting = true}, nullptr},
    // Qt 6.8's AT-SPI bridge sends no event for a destroyed window; Orca 48
    // asks for it anyway, and learns of closed windows by other events.
    QtNotice{"qt.accessibility.atspi", R"(Subscription string not handled: "Window:Destroy:")",
             kAlways, nullptr},
    // Orca 51 asks a program for a private bus of its own, which Qt 6.11's
    // bridge does not offer; Orca then goes on over the accessibility bus.
    QtNotice{
        "qt.accessibility.atspi",
        R"(AtSpiAdaptor::applicationInterface does not implement "GetApplicationBusAddress" "/org/a11y/atspi/accessible/root")",
        kAlways, nullptr},
    // A window's shared-memory image asked of an X server that has just gone
    // (6.4, 6.8); the broken connection itself is told in one line.
    QtNotice{"qt.qpa.xcb",
             R"(xcb_shm_create_segment\(\) failed for size \d+)",
             {.x11ConnectionFailed = true},
             nullptr},
    // Qt's bridge (6.4, 6.8) says this of every key press its screen readers'
    // bus did not take in time, twice a press, for as long as that lasts.
    QtNotice{"default", "QSpiApplication::keyEventError .*", kAlways, CheckKeysReachScreenReaders},
};

// The name Qt's AT-SPI bridge gives its connection to the accessibility bus
// (6.4, 6.8, 6.11).
QDBusConnection BridgeConnection() {
    return QDBusConnection(QStringLiteral("a11y"));
}

// The object paths of Qt's bridge (6.4, 6.8, 6.11): the application's root,
// each object by its accessible id, and the device event controller.
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kObjectPathOpening = "/org/a11y/atspi/accessible/";
constexpr const char* kDeviceEventController = "/org/a11y/atspi/registry/deviceeventcontroller";

// The AT-SPI event the bridge would send, with the words as its value, sent
// through the bridge's own connection, so that a screen reader finds the
// object it names in the program.
void SendHandBuiltDescriptionChange(QAccessibleInterface& object, const QString& words) {
    QDBusConnection bus = BridgeConnection();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage event = QDBusMessage::createSignal(
        QLatin1String(kObjectPathOpening) + QString::number(QAccessible::uniqueId(&object)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(QLatin1String(kRootPath));
    application.endStructure();
    event << QStringLiteral("accessible-description") << 0 << 0
          << QVariant::fromValue(QDBusVariant(words)) << QVariant::fromValue(application);
    bus.send(event);
}

// How long the registry may take to answer a ping before key presses stop
// waiting for it, and how long a later answer still gives them back.
constexpr int kRegistryTimeoutMs = 200;
constexpr int kRegistryLateAnswerMs = 10000;

// The registry ping's state, on the main thread only.
bool registryPingPending = false;
bool keysWaitForRegistry = true;
bool keysStoppedWaitingTold = false;

// The bridge's key filters on the application are its application adaptors,
// found by their class's name (6.4, 6.8), children of the device event
// controller. Without them key presses no longer wait for the registry.
void LetKeysWaitForRegistry(bool wait) {
    if (wait == keysWaitForRegistry) {
        return;
    }
    keysWaitForRegistry = wait;
    const QObject* bridge =
        BridgeConnection().objectRegisteredAt(QLatin1String(kDeviceEventController));
    const QList<QObject*> parts =
        bridge == nullptr ? QList<QObject*>() : bridge->findChildren<QObject*>();
    for (QObject* part : parts) {
        if (std::strcmp(part->metaObject()->className(), "QSpiApplicationAdaptor") != 0) {
            continue;
        }
        if (wait) {
            QCoreApplication::instance()->installEventFilter(part);
        } else {
            QCoreApplication::instance()->removeEventFilter(part);
        }
    }
    // Said once in all, however often the registry comes and goes.
    if (!wait && !keysStoppedWaitingTold) {
        keysStoppedWaitingTold = true;
        TellUser("the screen readers' registry stopped answering on the accessibility bus; "
                 "key presses no longer wait for it");
    }
}

} // namespace

std::span<const QtNotice> QtNotices() {
    return kQtNotices;
}

// The name under which Qt keeps its session bus connection once it has
// opened it (read in 6.4, 6.8 and 6.11).
QDBusConnection SessionBusQtOpened() {
    return QDBusConnection(QStringLiteral("qt_default_session_bus"));
}

// Qt's bridge before 6.8 sends a reference to the object as a description
// change's value, where the new words belong: read in 6.4, and in qtbase's
// source as late as the 6.6 line; 6.8 sends the words.
void SendDescriptionChanged(QWidget& widget, const QString& words) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (QLibraryInfo::version() >= QVersionNumber(6, 8)) {
        QAccessibleEvent event(&widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    } else {
        SendHandBuiltDescriptionChange(*QAccessible::queryAccessibleInterface(&widget), words);
    }
}

// Qt's bridge holds each key press back, up to 100 ms, until the registry on
// the accessibility bus says whether a screen reader takes it. A press not
// taken in time may be a busy screen reader, whom the registry waits for, or
// a stopped bus or registry, which would cost every press that long: the
// registry itself is asked, and where it does not answer either, presses stop
// waiting for it; its late answer (it only waited for a stopped screen reader)
// gives them back.
void CheckKeysReachScreenReaders() {
    if (registryPingPending) {
        return;
    }
    registryPingPending = true;
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    auto* answer = new QDBusPendingCallWatcher( // deleted once it has answered
        BridgeConnection().asyncCall(ping, kRegistryLateAnswerMs), QCoreApplication::instance());
    QTimer::singleShot(kRegistryTimeoutMs, answer, [answer] {
        if (!answer->isFinished()) {
            LetKeysWaitForRegistry(false);
        }
    });
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* call) {
        registryPingPending = false;
        call->deleteLater();
        LetKeysWaitForRegistry(!call->isError());
    });
}

bool QtClearsStartupToken() {
    return Variable("DESKTOP_STARTUP_ID") != nullptr;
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

} // namespace vcl
