#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QDBusMessage;

namespace vcl {

// The screen readers' registry's word, on the accessibility bus, that a
// screen reader is registering, as one does when it starts: its first event
// listener (a client the registry named for none before), then its key
// listeners, 256 for Orca, one for each set of modifiers, one call at a time;
// and that key listeners go, as they do when one ends. changing(true) is told
// at the first, changing(false) once none has come for a while.
class KeyListenersWatch final : public QObject {
    Q_OBJECT

public:
    KeyListenersWatch(QDBusConnection bus, std::function<void(bool)> changing);
    ~KeyListenersWatch() override;
    KeyListenersWatch(const KeyListenersWatch&) = delete;
    KeyListenersWatch& operator=(const KeyListenersWatch&) = delete;

private slots:
    void EventListenerCame(const QDBusMessage& message);
    void KeyListenerCameOrWent();

private:
    QDBusConnection bus_;
    std::function<void(bool)> changing_;
    QTimer quiet_;
    // The clients whose event listeners the registry named.
    QSet<QString> listening_;

    void Changed();
};

} // namespace vcl
