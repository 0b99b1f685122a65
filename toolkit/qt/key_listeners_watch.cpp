#include "key_listeners_watch.h"

#include <QDBusMessage>
#include <QVariant>

#include <array>
#include <utility>

namespace vcl {

namespace {

// Where the registry tells of new listeners (at-spi2-core 2.46).
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kEventListenerRegistered = "EventListenerRegistered";
constexpr const char* kController = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kListenerInterface = "org.a11y.atspi.DeviceEventListener";
constexpr std::array kListenerSignals{"KeystrokeListenerRegistered",
                                      "KeystrokeListenerDeregistered"};

// How long after the last listener came or went the change counts as over: a
// screen reader registers each well within it, on a busy machine too.
constexpr int kQuietMs = 300;

} // namespace

KeyListenersWatch::KeyListenersWatch(QDBusConnection bus, std::function<void(bool)> changing)
    : bus_(std::move(bus))
    , changing_(std::move(changing)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] { changing_(false); });
    bus_.connect(QLatin1String(kRegistry), QLatin1String(kRegistryPath), QLatin1String(kRegistry),
                 QLatin1String(kEventListenerRegistered), this,
                 SLOT(EventListenerCame(QDBusMessage)));
    for (const char* name : kListenerSignals) {
        bus_.connect(QLatin1String(kRegistry), QLatin1String(kController),
                     QLatin1String(kListenerInterface), QLatin1String(name), this,
                     SLOT(KeyListenerCameOrWent()));
    }
}

KeyListenersWatch::~KeyListenersWatch() {
    if (quiet_.isActive()) {
        changing_(false);
    }
    bus_.disconnect(QLatin1String(kRegistry), QLatin1String(kRegistryPath),
                    QLatin1String(kRegistry), QLatin1String(kEventListenerRegistered), this,
                    SLOT(EventListenerCame(QDBusMessage)));
    for (const char* name : kListenerSignals) {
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
// seconds, and again once every slot of the registry's signal has run, Qt's
// bridge's too, which may have undone it.
void KeyListenersWatch::Changed() {
    quiet_.start();
    changing_(true);
    QMetaObject::invokeMethod(
        this, [this] { changing_(quiet_.isActive()); }, Qt::QueuedConnection);
}

} // namespace vcl
