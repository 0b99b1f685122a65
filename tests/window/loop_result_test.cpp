// What the event loop ended with is what the program's main returns: the
// window is made as main makes it, and the loop ended with a code of our own.

#include "Unit1.h"
#include "toolkit/components.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Neither 0 nor 1, which the program ends with for reasons of its own.
constexpr int kLoopResult = 42;

} // namespace

int main() {
    vcl::TApplication& application = vcl::Application();
    application.Initialize();
    application.CreateForm(Form1);
    QTimer::singleShot(0, [] { QCoreApplication::exit(kLoopResult); });
    const int result = application.Run();
    if (result != kLoopResult) {
        static_cast<void>(std::fprintf(
            stderr, "Run() returned %d where the event loop ended with %d\n", result, kLoopResult));
        return 1;
    }
    return 0;
}
