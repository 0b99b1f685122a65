#include "qt_quirks.h"

#include "key_listeners_watch.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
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
    // Qt's bridge (6.4, 6.8) says this of every key press its screen readers'
    // bus did not take in time, twice a press, for as long as that lasts.
    QtNotice{"default", "QSpiApplication::keyEventError .*", kAlways, CheckKeysReachScreenReaders},
    // Qt's bridge (6.4) hands every key it holds back to the window once one
    // of them was not taken in time, and says this of each later answer for
    // one of them, whose key had already gone on: nothing is lost, and
    // nothing a user could act on.
    QtNotice{"default", "QSpiApplication::notifyKeyboardListenerCallback with no queued key called",
             kAlways, nullptr},
};

// The name Qt's AT-SPI bridge gives its connection to the accessibility bus
// (6.4, 6.8, 6.11).
QDBusConnection BridgeConnection() {
    return QDBusConnection(QStringLiteral("a11y"));
}

// The object paths of Qt's bridge (6.4, 6.8, 6.11): the device event
// controller, the application's root and each object by its accessible id.
constexpr const char* kDeviceEventController = "/org/a11y/atspi/registry/deviceeventcontroller";

// Only a Qt before 6.8 needs the hand-built event.
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kObjectPathOpening = "/org/a11y/atspi/accessible/";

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
#endif

// How long the registry may take to answer a ping before key presses stop
// waiting for it, how long a later answer still gives them back, and how
// soon the registry is asked again while they do not wait.
constexpr int kRegistryTimeoutMs = 200;
constexpr int kRegistryLateAnswerMs = 10000;
constexpr int kRegistryAgainMs = 250;

// The registry's state as the key presses meet it, on the main thread only.
bool registryPingPending = false;
bool registrySilent = false;
// Until the registry's key listeners are known, presses wait as Qt has them.
bool keyListenersSettled = true;
bool keysWaitForRegistry = true;
bool keysStoppedWaitingTold = false;

// The bridge's key filters on the application are its application adaptors,
// found by their class's name (6.4, 6.8), children of the device event
// controller. Without them key presses no longer wait for the registry. How
// many were found: none on a Qt that renamed them, where nothing changes.
int SetBridgeKeyFilters(bool wait) {
    const QObject* bridge =
        BridgeConnection().objectRegisteredAt(QLatin1String(kDeviceEventController));
    const QList<QObject*> parts =
        bridge == nullptr ? QList<QObject*>() : bridge->findChildren<QObject*>();
    int found = 0;
    for (QObject* part : parts) {
        if (std::strcmp(part->metaObject()->className(), "QSpiApplicationAdaptor") != 0) {
            continue;
        }
        ++found;
        if (wait) {
            QCoreApplication::instance()->installEventFilter(part);
        } else {
            QCoreApplication::instance()->removeEventFilter(part);
        }
    }
    return found;
}

// Presses wait for the registry unless it is silent, or it holds no key
// listener that a screen reader has finished registering.
bool KeysShouldWait() {
    return !registrySilent && keyListenersSettled;
}

// A Qt whose adaptors go by another name keeps them waiting.
void PassKeysThroughRegistry() {
    const bool wait = KeysShouldWait();
    if ((wait && keysWaitForRegistry) || SetBridgeKeyFilters(wait) == 0) {
        return;
    }
    keysWaitForRegistry = wait;
}

// Qt's bridge puts its filters back itself whenever the registry says an
// event listener came or went, which may be just before a press, and a
// press it meets there goes to the registry. So they are taken off again
// right before each key press that must not wait, as Qt hands it on: Qt
// calls this first for every event it delivers (QInternal's event callback,
// read in 6.4 and 6.8), in whatever thread. The same filters tell a screen
// reader that a window became active or inactive (its window:activate and
// window:deactivate, from which Orca 48 presents the window coming back):
// they are put back for that, and taken off again before the next press.
bool KeepKeyFromRegistry(void** call) {
    const auto* event = static_cast<const QEvent*>(call[1]);
    if (!event->spontaneous() || KeysShouldWait()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        PassKeysThroughRegistry();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        SetBridgeKeyFilters(true);
        break;
    default:
        break;
    }
    return false; // Qt delivers the event as ever
}

// Told only where presses did stop waiting.
void LetKeysWaitForRegistry(bool wait) {
    registrySilent = !wait;
    PassKeysThroughRegistry();
    // Said once in all, however often the registry comes and goes.
    if (!wait && !keysWaitForRegistry && !keysStoppedWaitingTold) {
        keysStoppedWaitingTold = true;
        TellUser("the screen readers' registry stopped answering on the accessibility bus; "
                 "key presses no longer wait for it");
    }
}

// Asks the registry whether it answers: presses wait for it again once it
// does, and stop waiting where it does not answer in time. While they do not
// wait it is asked again and again, so that they wait once more as soon as
// it answers, however long it had stopped (a late answer past
// kRegistryLateAnswerMs is never seen).
void PingRegistry() {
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
        const bool answered = !call->isError();
        LetKeysWaitForRegistry(answered);
        if (!answered && BridgeConnection().isConnected()) {
            QTimer::singleShot(kRegistryAgainMs, QCoreApplication::instance(), [] {
                if (registrySilent && !registryPingPending) {
                    PingRegistry();
                }
            });
        }
    });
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
// source as late as the 6.6 line; 6.8 sends the words. From 6.8 the words go
// as an announcement on the button instead, and no description change: Orca
// 51 passes over a description change whose words are alike the ones before
// (a likeness of 0.85, which two rolls' words often reach), where Orca 48 and
// 51 speak each announcement; Orca 43 has no announcements, nor Qt 6.4.
void TellNewDescription(QWidget& widget, const QString& words) {
    if (!QAccessible::isActive()) {
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(&widget, words);
    QAccessible::updateAccessibility(&event);
#else
    if (QLibraryInfo::version() >= QVersionNumber(6, 8)) {
        QAccessibleEvent event(&widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    } else if (QAccessibleInterface* object = QAccessible::queryAccessibleInterface(&widget)) {
        SendHandBuiltDescriptionChange(*object, words);
    }
#endif
}

// Qt's bridge holds each key press back, up to 100 ms, until the registry on
// the accessibility bus says whether a screen reader takes it. A press not
// taken in time may be a busy screen reader, whom the registry waits for, or
// a stopped bus or registry, which would cost every press that long: the
// registry itself is asked, and where it does not answer either, presses stop
// waiting for it until it answers again (late, where it only waited for a
// stopped screen reader, or once it is itself back).
void CheckKeysReachScreenReaders() {
    // The bridge said it of its own connection: a Qt that names it otherwise
    // has none here to ask on.
    if (!registryPingPending && !BridgeConnection().name().isEmpty()) {
        PingRegistry();
    }
}

void HookEventDelivery() {
    [[maybe_unused]] static const bool hooked =
        QInternal::registerCallback(QInternal::EventNotifyCallback, KeepKeyFromRegistry);
}

// While a screen reader registers its key listeners, one call at a time, the
// registry would hand each key press to it and wait for its answer (up to
// 3 s, at-spi2-core 2.46), which it gives only once it has registered them
// all: at 20 presses a second Orca 43 took 3 to 9 s to start instead of
// 0.3 s, or gave up, and then spoke every outcome rolled meanwhile. So
// presses wait for the registry only once it holds key listeners and none
// has come or gone for a while: a press sent before the program hears that a
// reader has begun would reach the registry behind the reader's first
// listener. Where it holds none the registry passes each press over at once
// (at-spi2-core 2.46, read as late as 2.61), so not waiting loses no key; a
// reader still starting would not have heard them anyway.
void WatchScreenReadersRegistering() {
    static QPointer<KeyListenersWatch> watch;
    delete watch;
    QDBusConnection bus = BridgeConnection();
    if (!bus.isConnected()) {
        return;
    }
    watch = new KeyListenersWatch( // owned by the application
        bus, [](bool settled) {
            keyListenersSettled = settled;
            PassKeysThroughRegistry();
        });
    watch->setParent(QCoreApplication::instance());
}

} // namespace vcl
