#pragma once

#include "toolkit/components.h"

#include <QTest>

// Runs a window test object on the program's own application object, which
// the test then creates the window on, as the program's entry would.
inline int RunOnApplication(QObject& test, int argc, char** argv) {
    vcl::Application().Initialize();
    const int result = QTest::qExec(&test, argc, argv);
    vcl::Application().Finalize();
    return result;
}
