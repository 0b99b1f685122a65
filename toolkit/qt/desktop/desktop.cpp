#include "desktop.h"

#include "buses.h"
#include "dots_per_inch.h"
#include "platform.h"
#include "qt_messages.h"
#include "qt_quirks.h"
#include "x11.h"

#include <fontconfig/fontconfig.h>

#include <csignal>

namespace vcl {

namespace {

// A display server that goes away while Qt writes to it would end the program
// with a signal and no word; ignored, the write fails and Qt's error path
// reports the broken connection.
void SurviveBrokenConnections() {
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

// Qt's first look at the fonts loads fontconfig's configuration, which takes
// about as long as the buses take to answer: it is loaded while they are asked.
void LoadFontConfiguration() {
    static_cast<void>(FcInit());
}

} // namespace

QtOnDesktop StartQtOnDesktop(int& argc, char** argv) {
    SurviveBrokenConnections();
    CheckFontDpiSetting();
    ChoosePlatform();
    ChooseBuses(LoadFontConfiguration);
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
