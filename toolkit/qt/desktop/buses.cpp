// Qt waits on the main thread, without end, for the session bus, the
// accessibility bus and its registry while the window is made: each is first
// asked as Qt will reach it, through libdbus, in a child process abandoned
// whole at the deadline (child_probe.h). libdbus walks the session bus's
// address list and autolaunches there itself, as it will for Qt.

#include "buses.h"

#include "bus_client.h"
#include "child_probe.h"
#include "deadline.h"
#include "environment.h"
#include "qt_start.h"
#include "x11.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace vcl {

namespace {

// libdbus fails at once on a transport it does not know.
constexpr const char* kNoBus = "disabled:";

// What is asked of the buses, as Qt's connections ask it.
constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr Question kHello{kBus, kBusPath, kBus, "Hello"};
constexpr Question kLauncherRuns{kBus, kBusPath, kBus, "NameHasOwner", {kLauncher}};

// A boolean property of the launcher's org.a11y.Status.
constexpr Question LauncherFlag(const char* name) {
    return {kLauncher, kLauncherPath, kProperties, "Get", {"org.a11y.Status", name}};
}

// Whether anyone wants accessibility: at-spi2-core 2.62's launcher has
// IsEnabled alone, and fails the question for the other.
constexpr std::array kAccessibilityWanted{LauncherFlag("ScreenReaderEnabled"),
                                          LauncherFlag("IsEnabled")};
constexpr Question kAccessibilityBusAddress{kLauncher, kLauncherPath, kLauncher, "GetAddress"};
// Answered by the screen readers' registry itself rather than by the bus.
constexpr Question kPingRegistry{"org.a11y.atspi.Registry", "/", "org.freedesktop.DBus.Peer",
                                 "Ping"};

std::string WithinDeadline() {
    return " within " + std::to_string(kAnswerTimeout.count() / 1000) + " s";
}

std::string DidNotAnswer(const std::string& what) {
    return what + " did not answer" + WithinDeadline();
}

std::string TooSlow(const std::string& sessionBus) {
    return "the session bus at " + sessionBus + " answered too slowly to open the window" +
           WithinDeadline();
}

// What Qt will ask, as it finds it in the environment.
struct Desktop {
    // The session bus's address, or list of them, which libdbus walks.
    std::string sessionBus;
    QtAccessibilityBusSearch accessibility;
    // The accessibility bus the X root window names, asked before the
    // deadline starts: the X server is the window's own, and one too slow
    // for the deadline is no slower for the window without it.
    std::string accessibilityBusOfDisplay;
};

// The reports the probe's child sends: what it asks now, as the user is
// told if the deadline passes first (flagged where that is the session bus,
// which Qt then goes without); the session bus Qt gets, if any (flagged), and
// why one is left out; and that it is done.
constexpr char kAsking = 'A';
constexpr char kChosen = 'C';
constexpr char kDone = 'D';

// The probe as the child runs it, telling the parent each step.
struct Probe {
    // What the parent says if no answer comes: it abandons the child then, so
    // the child never gives up on a question itself.
    void Asking(const std::string& unanswered, bool ofSessionBus = false) const {
        (*tell)({kAsking, ofSessionBus, unanswered, ""});
    }
    void Choose(const std::optional<std::string>& answered,
                const std::string& refusedOrSlow) const {
        (*tell)({kChosen, answered.has_value(), answered.value_or(""), refusedOrSlow});
    }
    void Finish() const { (*tell)({kDone, false, "", ""}); }

    const Tell* tell = nullptr;
    Clock::time_point deadline;
};

// What the probe has come to, as the parent gathers it from the reports.
struct ProbeState {
    // Empty once the probe is done.
    std::string leftOut;
    // Whether that is the session bus, which Qt then goes without.
    bool leftOutSessionBus = true;
    std::optional<std::string> sessionBus;
    std::string sessionBusLeftOut;
};

// Qt's bridge goes through where libdbus connects, the bus then answers Hello
// and the registry on it answers a ping; false where it would wait.
bool AccessibilityBusAnswersOrFailsFast(const Probe& probe, const std::string& address) {
    probe.Asking(DidNotAnswer("the accessibility bus at " + address));
    std::optional<BusClient> bus = BusClient::Open(address);
    if (!bus) {
        return true;
    }
    if (bus->Ask(kHello, probe.deadline).text.empty()) {
        return !bus->Silent();
    }
    probe.Asking(DidNotAnswer(
        "the screen readers' registry (org.a11y.atspi.Registry on the accessibility bus at " +
        address + ")"));
    bus->Ask(kPingRegistry, probe.deadline);
    return !bus->Silent();
}

// The launcher on the session bus, asked as Qt's bridge asks it: whether
// anyone wants accessibility, then where its bus is. A session bus that
// answered Hello and then stalls would hold Qt's window.
bool LauncherAnswered(const Probe& probe, BusClient& session, const Desktop& desktop,
                      const std::string& sessionAddress) {
    const auto yes = [&](const Question& question) {
        return session.Ask(question, probe.deadline).yes;
    };
    probe.Asking(TooSlow(sessionAddress), true);
    if (!yes(kLauncherRuns)) {
        return !session.Silent();
    }
    probe.Asking(DidNotAnswer("the accessibility bus's launcher (org.a11y.Bus on the "
                              "session bus at " +
                              sessionAddress + ")"));
    const bool wanted = desktop.accessibility.alwaysOn ||
                        desktop.accessibility.deafToLaterScreenReaders ||
                        std::ranges::any_of(kAccessibilityWanted, yes);
    const std::string address =
        wanted ? session.Ask(kAccessibilityBusAddress, probe.deadline).text : "";
    if (session.Silent()) {
        return false;
    }
    return address.empty() || AccessibilityBusAnswersOrFailsFast(probe, address);
}

// The accessibility bus, wherever Qt's bridge finds it.
bool AccessibilityBusFound(const Probe& probe, BusClient* session, const Desktop& desktop,
                           const std::string& sessionAddress) {
    if (!desktop.accessibility.address.empty()) {
        return AccessibilityBusAnswersOrFailsFast(probe, desktop.accessibility.address);
    }
    if (session != nullptr && !LauncherAnswered(probe, *session, desktop, sessionAddress)) {
        return false;
    }
    const std::string& address = desktop.accessibilityBusOfDisplay;
    return address.empty() || AccessibilityBusAnswersOrFailsFast(probe, address);
}

// In the child: the session bus, the first address of the list libdbus can
// connect to, autolaunched where it says so, then the accessibility bus.
void ProbeBuses(const Desktop& desktop, const Probe& probe) {
    const std::string& address = desktop.sessionBus;
    probe.Asking(DidNotAnswer("the session bus at " + address), true);
    std::optional<BusClient> session = BusClient::Open(address);
    if (session) {
        const bool answered = !session->Ask(kHello, probe.deadline).text.empty();
        if (session->Silent()) {
            return;
        }
        if (answered) {
            probe.Asking(TooSlow(address), true);
            probe.Choose(address, "");
        } else {
            probe.Choose(std::nullopt, "the session bus at " + address + " refused the connection");
            session.reset();
        }
    } else if (Clock::now() >= probe.deadline) {
        return; // an autolaunch that took that long: told as unanswered
    }
    if (!AccessibilityBusFound(probe, session ? &*session : nullptr, desktop, address)) {
        return;
    }
    // Qt's own connection, waiting for the bus as long as the probe did, would
    // still be waiting at the deadline.
    if (session && Clock::now() + kQtSessionBusAnswersBeforeWindow * session->SlowestAnswer() >
                       probe.deadline) {
        probe.Choose(std::nullopt, TooSlow(address));
    }
    probe.Finish();
}

// In the parent: the state the reports come to.
ProbeState StateOf(const std::vector<Report>& reports, const std::string& sessionBus) {
    ProbeState state;
    state.leftOut = DidNotAnswer("the session bus at " + sessionBus);
    for (const Report& report : reports) {
        if (report.kind == kAsking) {
            state.leftOut = report.first;
            state.leftOutSessionBus = report.flag;
        } else if (report.kind == kChosen) {
            state.sessionBus =
                report.flag ? std::optional<std::string>(report.first) : std::nullopt;
            state.sessionBusLeftOut = report.second;
        } else if (report.kind == kDone) {
            state.leftOut.clear();
        }
    }
    return state;
}

// Where DBUS_SESSION_BUS_ADDRESS is not set: a user bus in $XDG_RUNTIME_DIR/bus,
// as libdbus finds it, else none, since libdbus's own fallback (autolaunch:)
// would start a bus that outlives the program.
std::optional<std::string> UserBus() {
    const char* runtime = Variable("XDG_RUNTIME_DIR");
    if (runtime == nullptr) {
        return std::nullopt;
    }
    const std::filesystem::path bus = std::filesystem::path(runtime) / "bus";
    std::error_code error;
    if (!std::filesystem::is_socket(bus, error)) {
        return std::nullopt;
    }
    const std::unique_ptr<char, void (*)(void*)> escaped(dbus_address_escape_value(bus.c_str()),
                                                         dbus_free);
    return escaped ? std::optional(std::string("unix:path=") + escaped.get()) : std::nullopt;
}

Desktop DesktopOfEnvironment() {
    Desktop desktop;
    desktop.accessibility = WhereQtSeeksAccessibilityBus();
    if (const char* address = Variable("DBUS_SESSION_BUS_ADDRESS"); IsSet(address)) {
        desktop.sessionBus = address;
    } else if (std::optional<std::string> user = UserBus()) {
        desktop.sessionBus = *user;
    }
    if (desktop.accessibility.asksX11RootWindow) {
        desktop.accessibilityBusOfDisplay = AccessibilityBusOfDisplay(Variable("DISPLAY"));
    }
    return desktop;
}

// Nor does Qt ask the desktop portal, which only a session bus could reach:
// Qt 6.8 would ask it on the bus that is not there, and the call's watcher
// outlives the program (a leak checker's report at exit).
void GoWithoutSessionBus(BusesAnswer& answer) {
    answer.variables.emplace_back("DBUS_SESSION_BUS_ADDRESS", kNoBus);
    answer.variables.emplace_back("QT_NO_XDG_DESKTOP_PORTAL", "1");
}

void SayLeftOut(BusesAnswer& answer, const std::string& what) {
    answer.told.push_back(what + "; going on without it, so screen readers cannot read the window");
}

// What the probe came to: said where something is left out, and set for Qt.
BusesAnswer AnswerOf(const ProbeState& probe) {
    BusesAnswer answer;
    if (!probe.leftOut.empty()) {
        SayLeftOut(answer, probe.leftOut);
        answer.variables.emplace_back("AT_SPI_BUS_ADDRESS", kNoBus);
        if (probe.leftOutSessionBus) {
            GoWithoutSessionBus(answer);
            return answer;
        }
    }
    if (!probe.sessionBusLeftOut.empty()) {
        SayLeftOut(answer, probe.sessionBusLeftOut);
    }
    // Qt gets the session bus that answered, or none where none could.
    if (probe.sessionBus) {
        answer.variables.emplace_back("DBUS_SESSION_BUS_ADDRESS", *probe.sessionBus);
    } else {
        GoWithoutSessionBus(answer);
    }
    return answer;
}

} // namespace

BusesQuestion::BusesQuestion() {
    const Desktop desktop = DesktopOfEnvironment();
    sessionBus_ = desktop.sessionBus;
    if (sessionBus_.empty() || sessionBus_ == kNoBus) {
        GoWithoutSessionBus(foreseen_);
    } else if (desktop.accessibility.deafToLaterScreenReaders) {
        // Where the desktop runs the launcher, a screen reader may start at any
        // time, and this Qt would not follow its flag: the bridge comes on,
        // as GTK's windows register at start. Qt reads the variable only where
        // it finds the launcher, so where none runs it does nothing; set
        // before the answer, it changes nothing once fontconfig loads.
        foreseen_.variables.emplace_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    deadline_ = Clock::now() + kAnswerTimeout;
    child_.emplace([&desktop, deadline = deadline_](const Tell& tell) {
        ProbeBuses(desktop, Probe{&tell, deadline});
    });
}

BusesAnswer BusesQuestion::Answer() {
    return AnswerOf(StateOf(child_->Await(deadline_), sessionBus_));
}

} // namespace vcl
