#include "desktop.h"

#include "buses.h"
#include "dots_per_inch.h"
#include "platform.h"
#include "qt_messages.h"
#include "qt_quirks.h"
#include "x11.h"

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <thread>

namespace vcl {

namespace {

// Qt's first look at the fonts loads fontconfig's configuration, which takes
// about as long as the buses take to answer: it is loaded meanwhile, on a
// thread that is joined before the environment changes for Qt.
std::jthread LoadFontConfiguration() {
    return std::jthread([] { static_cast<void>(FcInit()); });
}

} // namespace

QtOnDesktop StartQtOnDesktop(int& argc, char** argv) {
    // A display server that goes away while Qt writes to it would end the
    // program with a signal and no word; ignored, the write fails and Qt's
    // error path reports the broken connection.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    CheckFontDpiSetting();
    ChoosePlatform();
    std::jthread fontconfig = LoadFontConfiguration();
    ChooseBuses([&fontconfig] { fontconfig.join(); });
    InstallQtMessageFilter(QtNotices());
    QtOnDesktop qt;
    SetQtStarting(true);
    qt.application = std::make_unique<QApplication>(argc, argv);
    SetQtStarting(false);
    WatchX11Connection();
    qt.dotsPerInch = UsableScreenDotsPerInch();
    return qt;
}

} // namespace vcl
