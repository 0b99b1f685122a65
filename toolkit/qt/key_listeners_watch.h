#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace vcl {

// The screen readers' key listeners as the registry on the accessibility bus
// names them: settled(true) once the registry holds some and none has come or
// gone for a while, settled(false) while none is held or a screen reader is
// registering, as one does when it starts: its first event listener (a client
// the registry named for none before), then its key listeners, 256 for Orca
// 43, one call at a time.
class KeyListenersWatch final : public QObject {
    Q_OBJECT

public:
    KeyListenersWatch(QDBusConnection bus, std::function<void(bool)> settled);
    ~KeyListenersWatch() override;
    KeyListenersWatch(const KeyListenersWatch&) = delete;
    KeyListenersWatch& operator=(const KeyListenersWatch&) = delete;

private slots:
    void EventListenerCame(const QDBusMessage& message);
    void KeyListenerCameOrWent();

private:
    QDBusConnection bus_;
    std::function<void(bool)> settled_;
    QTimer quiet_;
    // The clients whose event listeners the registry named.
    QSet<QString> listening_;
    // Whether the registry's last answer named a key listener, with none
    // come or gone since it was asked.
    bool held_ = false;
    // The question to the registry not yet answered, if any: a change drops it.
    QDBusPendingCallWatcher* asking_ = nullptr;

    void Changed();
    void AskRegistry();
    void Tell();
};

} // namespace vcl
