#include "key_listeners_watch.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariant>

#include <array>
#include <utility>

namespace vcl {

namespace {

// Where the registry tells of new listeners, and names the key listeners it
// holds (at-spi2-core 2.46).
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kEventListenerRegistered = "EventListenerRegistered";
constexpr const char* kController = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kControllerInterface = "org.a11y.atspi.DeviceEventController";
constexpr const char* kGetKeyListeners = "GetKeystrokeListeners";
constexpr const char* kListenerInterface = "org.a11y.atspi.DeviceEventListener";
constexpr std::array kKeyListenerSignals{"KeystrokeListenerRegistered",
                                         "KeystrokeListenerDeregistered"};

// How long after the last listener came or went the change counts as over: a
// screen reader registers each well within it, on a busy machine too.
constexpr int kQuietMs = 300;
// How long the registry may take to name its key listeners: it answers once
// it has dealt with everything asked of it before, a key press it is handing
// to a screen reader among them.
constexpr int kAnswerMs = 10000;

// Whether the registry's answer names any key listener.
bool NamesAKeyListener(const QDBusMessage& answer) {
    const QList<QVariant> arguments = answer.arguments();
    if (arguments.isEmpty()) {
        return false;
    }
    const auto listeners = arguments.first().value<QDBusArgument>();
    if (listeners.currentType() != QDBusArgument::ArrayType) {
        return false;
    }
    // Each begun array is ended: its reader, and the message it holds, are
    // freed only then.
    listeners.beginArray();
    const bool any = !listeners.atEnd();
    listeners.endArray();
    return any;
}

} // namespace

KeyListenersWatch::KeyListenersWatch(QDBusConnection bus, std::function<void(bool)> settled)
    : bus_(std::move(bus))
    , settled_(std::move(settled)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &KeyListenersWatch::AskRegistry);
    bus_.connect(QLatin1String(kRegistry), QLatin1String(kRegistryPath), QLatin1String(kRegistry),
                 QLatin1String(kEventListenerRegistered), this,
                 SLOT(EventListenerCame(QDBusMessage)));
    for (const char* name : kKeyListenerSignals) {
        bus_.connect(QLatin1String(kRegistry), QLatin1String(kController),
                     QLatin1String(kListenerInterface), QLatin1String(name), this,
                     SLOT(KeyListenerCameOrWent()));
    }
    Tell();
    AskRegistry();
}

KeyListenersWatch::~KeyListenersWatch() {
    bus_.disconnect(QLatin1String(kRegistry), QLatin1String(kRegistryPath),
                    QLatin1String(kRegistry), QLatin1String(kEventListenerRegistered), this,
                    SLOT(EventListenerCame(QDBusMessage)));
    for (const char* name : kKeyListenerSignals) {
        bus_.disconnect(QLatin1String(kRegistry), QLatin1String(kController),
                        QLatin1String(kListenerInterface), QLatin1String(name), this,
                        SLOT(KeyListenerCameOrWent()));
    }
}

// A screen reader already running registers event listeners whenever it turns
// to another program: a newcomer's first counts, and any while one registers.
void KeyListenersWatch::EventListenerCame(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    const QString client = arguments.isEmpty() ? QString() : arguments.first().toString();
    if (!listening_.contains(client) || quiet_.isActive()) {
        listening_.insert(client);
        Changed();
    }
}

void KeyListenersWatch::KeyListenerCameOrWent() {
    Changed();
}

// Told at once, since a key press that reaches the registry meanwhile costs
// seconds; an answer asked for before the change no longer counts.
void KeyListenersWatch::Changed() {
    held_ = false;
    if (asking_ != nullptr) {
        asking_->deleteLater();
        asking_ = nullptr;
    }
    quiet_.start();
    Tell();
}

// The registry answers in turn with what it was asked before, so its answer
// comes after any key listener registered before the question.
void KeyListenersWatch::AskRegistry() {
    const QDBusMessage question = QDBusMessage::createMethodCall(
        QLatin1String(kRegistry), QLatin1String(kController), QLatin1String(kControllerInterface),
        QLatin1String(kGetKeyListeners));
    asking_ = new QDBusPendingCallWatcher(bus_.asyncCall(question, kAnswerMs), this);
    connect(asking_, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                if (answer != asking_) {
                    return;
                }
                asking_ = nullptr;
                // A registry that does not say leaves the presses to Qt's bridge.
                held_ = answer->isError() || NamesAKeyListener(answer->reply());
                Tell();
            });
}

void KeyListenersWatch::Tell() {
    settled_(held_);
}

} // namespace vcl
