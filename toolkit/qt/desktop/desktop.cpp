#include "desktop.h"

#include "buses.h"
#include "dots_per_inch.h"
#include "platform.h"
#include "qt_messages.h"
#include "qt_quirks.h"
#include "x11.h"

#include <csignal>

namespace vcl {

QtOnDesktop StartQtOnDesktop(int& argc, char** argv) {
    // A display server that goes away while Qt writes to it would end the
    // program with a signal and no word; ignored, the write fails and Qt's
    // error path reports the broken connection.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    CheckFontDpiSetting();
    ChoosePlatform();
    ChooseBuses();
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
