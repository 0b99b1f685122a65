// Qt waits on the main thread, without end, for the session bus, the
// accessibility bus and its registry while the window is made: each is first
// asked as Qt will reach it, through libdbus, on a thread left to itself where
// the deadline passes first. That thread gets all it reads as its argument
// (the addresses, an X connection the main thread opens, dbus-launch's path
// and environment) and reads no variable, nor do the calls it makes (libdbus
// reads its own only when misused), so the main thread sets the environment
// for Qt, before the thread starts or once the wait is over, whether the
// thread has ended or not.

#include "buses.h"

#include "bus_client.h"
#include "dbus_launch.h"
#include "deadline.h"
#include "environment.h"
#include "qt_quirks.h"
#include "x11.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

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
    // The session bus's addresses, in the order libdbus tries them.
    std::vector<std::string> sessionBuses;
    QtAccessibilityBusSearch accessibility;
    // The X display whose root window may name the accessibility bus, and the
    // question put to it, once the main thread has connected.
    std::string x11Display;
    std::shared_future<std::function<std::string()>> accessibilityBusOfDisplay;
    // Where an autolaunch: address is listed.
    std::optional<DBusLaunch> dbusLaunch;
};

// What the probe has come to; shared with a thread that may outlive the wait.
struct ProbeState {
    explicit ProbeState(Clock::time_point end)
        : deadline(end) {}

    // What is asked now, as the user is told if the deadline passes first;
    // false once the wait is over.
    bool Asking(std::string unanswered, bool ofSessionBus = false) {
        const std::scoped_lock lock(mutex);
        leftOut = std::move(unanswered);
        leftOutSessionBus = ofSessionBus;
        return !abandoned;
    }

    // The session bus Qt gets, if any, and why one is left out.
    void Choose(std::optional<std::string> answered, std::string refusedOrSlow) {
        const std::scoped_lock lock(mutex);
        sessionBus = std::move(answered);
        sessionBusLeftOut = std::move(refusedOrSlow);
    }

    void Finish() {
        Asking("");
        changed.notify_all();
    }

    Clock::time_point deadline;
    std::mutex mutex;
    std::condition_variable changed;
    // Empty once the probe is done.
    std::string leftOut = DidNotAnswer("the session bus at ");
    // Whether that is the session bus, which Qt then goes without.
    bool leftOutSessionBus = true;
    std::optional<std::string> sessionBus;
    std::string sessionBusLeftOut;
    // Set when the wait is over: nothing found later counts.
    bool abandoned = false;
    // Whether the launcher runs on the session bus Qt gets.
    bool launcherRuns = false;
};

// Qt's bridge goes through where libdbus connects, the bus then answers Hello
// and the registry on it answers a ping; false where it would wait.
bool AccessibilityBusAnswersOrFailsFast(ProbeState& probe, const std::string& address) {
    if (!probe.Asking(DidNotAnswer("the accessibility bus at " + address))) {
        return false;
    }
    std::optional<BusClient> bus = BusClient::Open(address);
    if (!bus) {
        return true;
    }
    if (bus->Ask(kHello, probe.deadline).text.empty()) {
        return !bus->Silent();
    }
    if (!probe.Asking(DidNotAnswer(
            "the screen readers' registry (org.a11y.atspi.Registry on the accessibility bus at " +
            address + ")"))) {
        return false;
    }
    bus->Ask(kPingRegistry, probe.deadline);
    return !bus->Silent();
}

// The launcher on the session bus, asked as Qt's bridge asks it: whether
// anyone wants accessibility, then where its bus is. A session bus that
// answered Hello and then stalls would hold Qt's window.
bool LauncherAnswered(ProbeState& probe, BusClient& session, const Desktop& desktop,
                      const std::string& sessionAddress) {
    const auto yes = [&](const Question& question) {
        return session.Ask(question, probe.deadline).yes;
    };
    if (!probe.Asking(TooSlow(sessionAddress), true)) {
        return false;
    }
    if (!yes(kLauncherRuns)) {
        return !session.Silent();
    }
    {
        const std::scoped_lock lock(probe.mutex);
        probe.launcherRuns = true;
    }
    if (!probe.Asking(DidNotAnswer("the accessibility bus's launcher (org.a11y.Bus on the "
                                   "session bus at " +
                                   sessionAddress + ")"))) {
        return false;
    }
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
bool AccessibilityBusFound(ProbeState& probe, BusClient* session, const Desktop& desktop,
                           const std::string& sessionAddress) {
    if (!desktop.accessibility.address.empty()) {
        return AccessibilityBusAnswersOrFailsFast(probe, desktop.accessibility.address);
    }
    if (session != nullptr && !LauncherAnswered(probe, *session, desktop, sessionAddress)) {
        return false;
    }
    if (!desktop.accessibilityBusOfDisplay.valid()) {
        return true;
    }
    if (!probe.Asking("the X display " + desktop.x11Display + " did not say" + WithinDeadline() +
                      " where the accessibility bus is")) {
        return false;
    }
    const std::string address = desktop.accessibilityBusOfDisplay.get()();
    return address.empty() || AccessibilityBusAnswersOrFailsFast(probe, address);
}

// An autolaunch: address is dbus-launch's answer, as libdbus would take it.
std::optional<BusClient> OpenSessionBus(const Desktop& desktop, const std::string& address,
                                        Clock::time_point deadline) {
    if (!address.starts_with("autolaunch:")) {
        return BusClient::Open(address);
    }
    const std::optional<std::string> launched =
        desktop.dbusLaunch ? LaunchedSessionBus(*desktop.dbusLaunch, deadline) : std::nullopt;
    return launched ? BusClient::Open(*launched) : std::nullopt;
}

// On its own thread, which keeps its own copy of desktop: the session bus as
// libdbus picks it from the list, the first address it can connect to, then
// the accessibility bus.
void ProbeBuses(const Desktop& desktop, const std::shared_ptr<ProbeState>& probe) {
    std::optional<BusClient> session;
    std::string sessionAddress;
    for (const std::string& address : desktop.sessionBuses) {
        if (!probe->Asking(DidNotAnswer("the session bus at " + address), true)) {
            return;
        }
        session = OpenSessionBus(desktop, address, probe->deadline);
        if (!session && Clock::now() >= probe->deadline) {
            return; // dbus-launch had not said by then: told as unanswered
        }
        if (!session) {
            continue;
        }
        const bool answered = !session->Ask(kHello, probe->deadline).text.empty();
        if (session->Silent()) {
            return;
        }
        if (answered) {
            sessionAddress = address;
            probe->Asking(TooSlow(address), true);
            probe->Choose(address, "");
        } else {
            probe->Choose(std::nullopt,
                          "the session bus at " + address + " refused the connection");
            session.reset();
        }
        break;
    }
    if (!AccessibilityBusFound(*probe, session ? &*session : nullptr, desktop, sessionAddress)) {
        return;
    }
    // Qt's own connection, waiting for the bus as long as the probe did, would
    // still be waiting at the deadline.
    if (session && Clock::now() + kQtSessionBusAnswersBeforeWindow * session->SlowestAnswer() >
                       probe->deadline) {
        probe->Choose(std::nullopt, TooSlow(sessionAddress));
    }
    probe->Finish();
}

// libdbus finds a user bus in $XDG_RUNTIME_DIR/bus by itself.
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
        desktop.sessionBuses = EntriesOf(address, ';');
    } else if (std::optional<std::string> user = UserBus()) {
        desktop.sessionBuses.push_back(*user);
    }
    if (desktop.accessibility.asksX11RootWindow) {
        desktop.x11Display = Variable("DISPLAY");
    }
    if (std::ranges::any_of(desktop.sessionBuses, [](const std::string& address) {
            return address.starts_with("autolaunch:");
        })) {
        desktop.dbusLaunch = DBusLaunchOfEnvironment();
    }
    return desktop;
}

// Sets a variable Qt reads where its value changes, beforeChange first.
void SetForQt(const char* name, const char* value, const std::function<void()>& beforeChange) {
    if (const char* now = Variable(name); now == nullptr || std::string_view(now) != value) {
        beforeChange();
        SetVariable(name, value);
    }
}

// Nor does Qt ask the desktop portal, which only a session bus could reach:
// Qt 6.8 would ask it on the bus that is not there, and the call's watcher
// outlives the program (a leak checker's report at exit).
void GoWithoutSessionBus(const std::function<void()>& beforeChange) {
    SetForQt("DBUS_SESSION_BUS_ADDRESS", kNoBus, beforeChange);
    SetForQt("QT_NO_XDG_DESKTOP_PORTAL", "1", beforeChange);
}

bool NamesNoSessionBus(const Desktop& desktop) {
    return desktop.sessionBuses.empty() || desktop.sessionBuses == std::vector<std::string>{kNoBus};
}

void SayLeftOut(const std::string& what) {
    TellUser(what + "; going on without it, so screen readers cannot read the window");
}

// What the probe came to, said where something is left out, and set for Qt.
void PointQtAtProbedBuses(const ProbeState& probe, const Desktop& desktop,
                          const std::function<void()>& beforeChange) {
    if (!probe.leftOut.empty()) {
        SayLeftOut(probe.leftOut);
        SetForQt("AT_SPI_BUS_ADDRESS", kNoBus, beforeChange);
        if (probe.leftOutSessionBus) {
            GoWithoutSessionBus(beforeChange);
            return;
        }
    }
    if (!probe.sessionBusLeftOut.empty()) {
        SayLeftOut(probe.sessionBusLeftOut);
    }
    // Qt gets the session bus that answered, or none where none could.
    if (probe.sessionBus) {
        SetForQt("DBUS_SESSION_BUS_ADDRESS", probe.sessionBus->c_str(), beforeChange);
        // Where the desktop runs the launcher, a screen reader may start at any
        // time: the bridge comes on now, as GTK's windows register at start,
        // since this Qt would not follow the screen reader's flag later.
        if (probe.leftOut.empty() && probe.launcherRuns &&
            desktop.accessibility.deafToLaterScreenReaders) {
            SetForQt("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", beforeChange);
        }
    } else {
        GoWithoutSessionBus(beforeChange);
    }
}

} // namespace

void ChooseBuses(const std::function<void()>& meanwhile,
                 const std::function<void()>& beforeChange) {
    const auto deadline = Clock::now() + kAnswerTimeout;
    Desktop desktop = DesktopOfEnvironment();
    // Told at once, before anything runs beside this thread.
    if (NamesNoSessionBus(desktop)) {
        GoWithoutSessionBus(beforeChange);
    }
    std::promise<std::function<std::string()>> display;
    if (desktop.accessibility.asksX11RootWindow) {
        desktop.accessibilityBusOfDisplay = display.get_future().share();
    }
    auto probe = std::make_shared<ProbeState>(deadline);
    std::thread(ProbeBuses, desktop, probe).detach();
    // While the session bus is asked.
    if (desktop.accessibility.asksX11RootWindow) {
        display.set_value(AccessibilityBusOfDisplay(desktop.x11Display));
    }
    meanwhile();

    std::unique_lock lock(probe->mutex);
    probe->changed.wait_until(lock, deadline, [&] { return probe->leftOut.empty(); });
    probe->abandoned = true;
    PointQtAtProbedBuses(*probe, desktop, beforeChange);
}

} // namespace vcl
