#include "desktop.h"

#include "buses.h"
#include "dots_per_inch.h"
#include "environment.h"
#include "platform.h"
#include "qt_messages.h"
#include "qt_start.h"
#include "x11.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace vcl {

namespace {

// Qt's first look at the fonts loads fontconfig's configuration, which takes
// longer than the buses take to answer: it is loaded meanwhile, and on while
// Qt starts, on a thread of its own, with a locale of its own, which Qt's
// setting the process's as it starts leaves alone. fontconfig reads the
// environment: the thread is joined before anything sets a variable, here
// or in Qt, and at the end of the start in any case.
class FontConfigurationLoad {
public:
    void Start() {
        thread_ = std::jthread([] {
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
    void Finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::jthread thread_;
};

// What the buses came to, told and set for Qt, here alone: a variable whose
// value changes only once fontconfig is done with the environment.
void Apply(const BusesAnswer& answer, FontConfigurationLoad& fonts) {
    for (const std::string& line : answer.told) {
        TellUser(line);
    }
    for (const auto& [name, value] : answer.variables) {
        if (const char* now = Variable(name.c_str()); now == nullptr || now != value) {
            fonts.Finish();
            SetVariable(name.c_str(), value.c_str());
        }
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
    // Reaped, and fontconfig's thread joined, as the door returns.
    BusesQuestion buses;
    FontConfigurationLoad fonts;
    Apply(buses.Foreseen(), fonts);
    fonts.Start();
    LoadX11PlatformLibrary();
    Apply(buses.Answer(), fonts);
    if (QtClearsStartupToken()) {
        fonts.Finish();
    }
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
