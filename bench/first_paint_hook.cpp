// Linked into benchmark builds only: ends the program right after the first
// paint of its first window, so a whole start-up can be timed, and says on
// stderr when Qt had started, when that window was shown and when it was
// painted, so that the start's parts can be told apart. The program itself
// has no such hook and takes no option that could reach one.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

// The clock the benchmark reads too (CLOCK_MONOTONIC).
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class QuitAfterFirstPaint final : public QObject {
public:
    explicit QuitAfterFirstPaint(QObject* parent)
        : QObject(parent)
        , qtStarted_(Now()) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) {
            return false;
        }
        if (event->type() == QEvent::Show && shown_ == 0) {
            shown_ = Now();
        } else if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The benchmark reads this line; a run without it is failed there.
            static_cast<void>(std::fprintf(stderr, "first paint: qt %.6f shown %.6f painted %.6f\n",
                                           qtStarted_, shown_, Now()));
            // Queued, so the painted frame is flushed to the screen first.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    double qtStarted_;
    double shown_ = 0;
};

void InstallQuitAfterFirstPaint() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new QuitAfterFirstPaint(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallQuitAfterFirstPaint)
