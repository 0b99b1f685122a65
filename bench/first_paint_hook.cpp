// Linked into benchmark builds only: ends the program right after the first
// paint of its first window, so a whole start-up can be timed. The program
// itself has no such hook and takes no option that could reach one.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class QuitAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued, so the painted frame is flushed to the screen first.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }
};

void InstallQuitAfterFirstPaint() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new QuitAfterFirstPaint(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallQuitAfterFirstPaint)
