#include "desktop.h"

#include "buses.h"
#include "dots_per_inch.h"
#include "platform.h"
#include "qt_messages.h"
#include "qt_quirks.h"
#include "x11.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <csignal>
#include <thread>

namespace vcl {

namespace {

// Qt's first look at the fonts loads fontconfig's configuration, which takes
// longer than the buses take to answer: it is loaded meanwhile, and on while
// Qt starts, on a thread of its own. That thread reads the environment, so it
// is joined before a variable changes, and it keeps a locale of its own, which
// Qt's setting the locale as it starts leaves alone.
std::jthread LoadFontConfiguration() {
    return std::jthread([] {
        const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
        if (plain != nullptr) {
            uselocale(plain);
        }
        static_cast<void>(FcInit());
        if (plain != nullptr) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(plain);
        }
    });
}

} // namespace

QtOnDesktop StartQtOnDesktop(int& argc, char** argv) {
    // A display server that goes away while Qt writes to it would end the
    // program with a signal and no word; ignored, the write fails and Qt's
    // error path reports the broken connection.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    CheckFontDpiSetting();
    ChoosePlatform();
    // Started once the environment is read for the buses' probe and the X
    // connection it asks is open, which fontconfig's loading beside it slowed
    // by a millisecond or two; joined at the end, once Qt has started, if not
    // before.
    std::jthread fontconfig;
    const auto finishFontConfiguration = [&fontconfig] {
        if (fontconfig.joinable()) {
            fontconfig.join();
        }
    };
    ChooseBuses([&fontconfig] { fontconfig = LoadFontConfiguration(); }, finishFontConfiguration);
    if (QtClearsStartupToken()) {
        finishFontConfiguration();
    }
    InstallQtMessageFilter(QtNotices());
    PassWaylandComplaintsToQt();
    QtOnDesktop qt;
    SetQtStarting(true);
    qt.application = std::make_unique<QApplication>(argc, argv);
    SetQtStarting(false);
    WatchX11Connection();
    qt.dotsPerInch = UsableScreenDotsPerInch();
    return qt;
}

} // namespace vcl
