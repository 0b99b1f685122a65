#include "desktop.h"

#include "buses.h"
#include "dots_per_inch.h"
#include "environment.h"
#include "platform.h"
#include "qt_messages.h"
#include "x11.h"

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace vcl {

namespace {

// Qt's first look at the fonts loads fontconfig's configuration, which takes
// longer than the buses take to answer: it is loaded meanwhile, on this
// thread, before Qt sets the locale as it starts.
void LoadFontConfiguration() {
    static_cast<void>(FcInit());
}

// What the buses came to, told and set for Qt, here alone.
void Apply(const BusesAnswer& answer) {
    for (const std::string& line : answer.told) {
        TellUser(line);
    }
    for (const auto& [name, value] : answer.variables) {
        SetVariable(name.c_str(), value.c_str());
    }
}

} // namespace

void TellUser(const std::string& sentence) {
    // Nothing is left to do if stderr itself fails.
    static_cast<void>(std::fprintf(stderr, "duel: %s\n", sentence.c_str()));
}

QtOnDesktop StartQtOnDesktop(int& argc, char** argv, std::span<const QtNotice> toolkitNotices) {
    // A display server that goes away while Qt writes to it would end the
    // program with a signal and no word; ignored, the write fails and Qt's
    // error path reports the broken connection.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    CheckFontDpiSetting();
    ChoosePlatform();
    Apply(AskBuses(LoadFontConfiguration));
    InstallQtMessageFilter(toolkitNotices);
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
