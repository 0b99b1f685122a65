// From a click on "Generuj duel" to the forty labels on screen with the new
// outcome: the click delivered, the handler run, the window repainted.

#include "Unit1.h"
#include "toolkit/components.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

// The window's button: the focused widget once the window is shown.
QPushButton* ShowWindow() {
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    QCoreApplication::processEvents();
    return qobject_cast<QPushButton*>(QApplication::focusWidget());
}

void Click(QPushButton* button) {
    const QPointF centre = button->rect().center();
    const QPointF global = button->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

void BM_ClickToRepaint(benchmark::State& state, QPushButton* button) {
    for (auto _ : state) {
        Click(button);
        // What the click left to do, the repaint of what changed included.
        QCoreApplication::sendPostedEvents();
    }
    state.counters["clicks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    vcl::Application().Initialize();
    QPushButton* button = ShowWindow();
    if (button == nullptr) {
        return 1;
    }
    benchmark::RegisterBenchmark("ClickToRepaint", BM_ClickToRepaint, button)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vcl::Application().Finalize();
    return 0;
}
