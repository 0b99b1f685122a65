// Qt connects to the session bus, to the screen readers' bus and to their
// registry on the main thread while the window is made, and waits for each as
// long as it takes: a bus that never answers would keep the window from ever
// opening or from answering. So before Qt starts, the program probes every bus
// Qt will use, as Qt will reach it, through libdbus, which Qt's own
// connections use. The probe runs on a thread of its own, left to itself where
// the deadline passes first; a bus that has not answered by then is not used.
//
// The probe's thread gets everything it reads as its argument: the addresses,
// an X connection already open, dbus-launch's path and environment. It reads
// no variable, nor do the calls it makes (libdbus reads its own only when it
// is misused), so the main thread changes the environment for Qt once the
// wait is over, whether the thread has ended or not.

#include "buses.h"

#include "bus_client.h"
#include "dbus_launch.h"
#include "deadline.h"
#include "environment.h"
#include "platform.h"
#include "x11.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vcl {

namespace {

// libdbus fails at once on a transport it does not know.
constexpr const char* kNoBus = "disabled:";

// What Qt's accessibility bridge will ask, as it finds it in the environment.
struct Desktop {
    // The session bus's addresses, in the order libdbus tries them.
    std::vector<std::string> sessionBuses;
    // AT_SPI_BUS_ADDRESS: where set, Qt's bridge asks no other.
    std::string accessibilityBus;
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON: the bridge connects whatever the
    // launcher says.
    bool accessibilityAlwaysOn = false;
    // The X display whose root window may name the accessibility bus, where
    // Qt will open one, and the question put to it.
    std::string x11Display;
    std::function<std::string()> accessibilityBusOfDisplay;
    // Where an autolaunch: address is listed.
    std::optional<DBusLaunch> dbusLaunch;
};

// Who answers for the screen readers on the accessibility bus.
constexpr const char* kRegistry = "org.a11y.atspi.Registry";

// How many answers of the session bus Qt's own connection waits for on the
// main thread before the window shows: a bus answering each call 0.1 s and
// 0.48 s late held Qt 6.4's window about three answers past the probe's end.
constexpr int kQtSessionBusAnswersBeforeWindow = 3;

// What the probe has come to; shared with a thread that may outlive the wait.
struct ProbeState {
    enum class Step { SessionBus, Launcher, X11Property, AccessibilityBus, Registry, Done };

    std::mutex mutex;
    std::condition_variable changed;
    Step step = Step::SessionBus;
    // The address, or the display, being asked.
    std::string asked;
    // The session bus's address that answered.
    std::optional<std::string> sessionBus;
    // The session bus's address that hung up or turned the program away.
    std::optional<std::string> refusedSessionBus;
    // The session bus's address that answered, but too slowly for Qt to open
    // the window by the deadline.
    std::optional<std::string> slowSessionBus;
    // Set when the wait is over: nothing found later counts.
    bool abandoned = false;
};
using Step = ProbeState::Step;

class Probe {
public:
    Probe(std::shared_ptr<ProbeState> state, Clock::time_point deadline)
        : state_(std::move(state))
        , deadline_(deadline) {}

    // False once the wait is over.
    bool Report(Step step, const std::string& asked) {
        const std::scoped_lock lock(state_->mutex);
        state_->step = step;
        state_->asked = asked;
        return !state_->abandoned;
    }

    void SessionBusFound(std::optional<std::string> answered, std::optional<std::string> refused) {
        const std::scoped_lock lock(state_->mutex);
        state_->sessionBus = std::move(answered);
        state_->refusedSessionBus = std::move(refused);
    }

    void SessionBusTooSlow() {
        const std::scoped_lock lock(state_->mutex);
        state_->slowSessionBus = std::exchange(state_->sessionBus, std::nullopt);
    }

    void Finish() {
        {
            const std::scoped_lock lock(state_->mutex);
            state_->step = Step::Done;
        }
        state_->changed.notify_all();
    }

    Clock::time_point Deadline() const { return deadline_; }

private:
    std::shared_ptr<ProbeState> state_;
    Clock::time_point deadline_;
};

// Qt's bridge goes through where libdbus connects, the bus then answers Hello
// and the registry on it answers a ping; false where it would wait.
bool AccessibilityBusAnswersOrFailsFast(Probe& probe, const std::string& address) {
    if (!probe.Report(Step::AccessibilityBus, address)) {
        return false;
    }
    std::optional<BusClient> bus = BusClient::Open(address);
    if (!bus) {
        return true;
    }
    const BusAnswer hello = bus->Register(probe.Deadline());
    if (hello != BusAnswer::Answered) {
        return hello != BusAnswer::Silent;
    }
    return probe.Report(Step::Registry, address) &&
           bus->PingOwnerOf(kRegistry, probe.Deadline()) != BusAnswer::Silent;
}

// The launcher on the session bus, asked as Qt's bridge asks it: whether
// anyone wants accessibility, then where its bus is. at-spi2-core 2.62's
// launcher has IsEnabled alone, and fails the question for the other.
bool LauncherAnswered(Probe& probe, BusClient& session, const Desktop& desktop,
                      const std::string& sessionAddress) {
    const Clock::time_point deadline = probe.Deadline();
    if (!probe.Report(Step::SessionBus, sessionAddress)) {
        return false;
    }
    const std::optional<bool> launched = session.HasOwner("org.a11y.Bus", deadline);
    if (session.Silent() || launched != true) {
        return !session.Silent();
    }
    if (!probe.Report(Step::Launcher, sessionAddress)) {
        return false;
    }
    const bool wanted = desktop.accessibilityAlwaysOn ||
                        session.AccessibilityFlag("ScreenReaderEnabled", deadline) == true ||
                        session.AccessibilityFlag("IsEnabled", deadline) == true;
    const std::optional<std::string> address =
        wanted ? session.AccessibilityBusAddress(deadline) : std::nullopt;
    if (session.Silent()) {
        return false;
    }
    return !address || AccessibilityBusAnswersOrFailsFast(probe, *address);
}

// The accessibility bus, wherever Qt's bridge finds it: the variable alone,
// else the launcher's answer and the X root window's property.
bool AccessibilityBusFound(Probe& probe, BusClient* session, const Desktop& desktop,
                           const std::string& sessionAddress) {
    if (!desktop.accessibilityBus.empty()) {
        return AccessibilityBusAnswersOrFailsFast(probe, desktop.accessibilityBus);
    }
    if (session != nullptr && !LauncherAnswered(probe, *session, desktop, sessionAddress)) {
        return false;
    }
    if (!desktop.accessibilityBusOfDisplay) {
        return true;
    }
    if (!probe.Report(Step::X11Property, desktop.x11Display)) {
        return false;
    }
    const std::string address = desktop.accessibilityBusOfDisplay();
    return address.empty() || AccessibilityBusAnswersOrFailsFast(probe, address);
}

// Where Qt's own connection, waiting for the bus as long as the probe did,
// would still be waiting at the deadline.
bool TooSlowForTheWindow(const BusClient& session, Clock::time_point deadline) {
    return Clock::now() + kQtSessionBusAnswersBeforeWindow * session.SlowestAnswer() > deadline;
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
void ProbeBuses(const Desktop& desktop, std::shared_ptr<ProbeState> state,
                Clock::time_point deadline) {
    Probe probe(std::move(state), deadline);
    std::optional<BusClient> session;
    std::optional<std::string> answered;
    std::optional<std::string> refused;
    for (const std::string& address : desktop.sessionBuses) {
        if (!probe.Report(Step::SessionBus, address)) {
            return;
        }
        session = OpenSessionBus(desktop, address, deadline);
        if (!session && Clock::now() >= deadline) {
            return; // dbus-launch had not said by then: told as unanswered
        }
        if (!session) {
            continue;
        }
        const BusAnswer hello = session->Register(deadline);
        if (hello == BusAnswer::Silent) {
            return;
        }
        if (hello == BusAnswer::Answered) {
            answered = address;
        } else {
            refused = address;
            session.reset();
        }
        break;
    }
    probe.SessionBusFound(answered, refused);
    if (!AccessibilityBusFound(probe, session ? &*session : nullptr, desktop,
                               answered.value_or(""))) {
        return;
    }
    if (session && TooSlowForTheWindow(*session, deadline)) {
        probe.SessionBusTooSlow();
    }
    probe.Finish();
}

std::vector<std::string> AddressesOf(std::string_view list) {
    std::vector<std::string> addresses;
    while (!list.empty()) {
        const std::string_view address = list.substr(0, list.find(';'));
        list.remove_prefix(std::min(list.size(), address.size() + 1));
        if (!address.empty()) {
            addresses.emplace_back(address);
        }
    }
    return addresses;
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
    char* escaped = dbus_address_escape_value(bus.c_str());
    if (escaped == nullptr) {
        return std::nullopt;
    }
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

Desktop DesktopOfEnvironment() {
    Desktop desktop;
    if (const char* address = Variable("DBUS_SESSION_BUS_ADDRESS"); IsSet(address)) {
        desktop.sessionBuses = AddressesOf(address);
    } else if (std::optional<std::string> user = UserBus()) {
        desktop.sessionBuses.push_back(*user);
    }
    if (const char* address = Variable("AT_SPI_BUS_ADDRESS"); IsSet(address)) {
        desktop.accessibilityBus = address;
    }
    desktop.accessibilityAlwaysOn = Variable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != nullptr;
    if (QtOpensX11() && desktop.accessibilityBus.empty()) {
        desktop.x11Display = Variable("DISPLAY");
        desktop.accessibilityBusOfDisplay = AccessibilityBusOfDisplay(desktop.x11Display);
    }
    if (std::ranges::any_of(desktop.sessionBuses, [](const std::string& address) {
            return address.starts_with("autolaunch:");
        })) {
        desktop.dbusLaunch = DBusLaunchOfEnvironment();
    }
    return desktop;
}

// Nor does Qt ask the desktop portal, which only a session bus could reach:
// Qt 6.8 would ask it on the bus that is not there, and the call's watcher
// outlives the program (a leak checker's report at exit).
void GoWithoutSessionBus() {
    SetVariable("DBUS_SESSION_BUS_ADDRESS", kNoBus);
    SetVariable("QT_NO_XDG_DESKTOP_PORTAL", "1");
}

std::string Seconds() {
    return std::to_string(kAnswerTimeout.count() / 1000) + " s";
}

void GoWithoutAccessibility() {
    SetVariable("AT_SPI_BUS_ADDRESS", kNoBus);
}

// Where the deadline passed before the probe ended, what was being asked is
// left out, and the user is told.
void LeaveOutUnanswered(Step step, const std::string& asked) {
    constexpr const char* kConsequence = "; going on without it, so screen readers cannot read "
                                         "the window";
    switch (step) {
    case Step::SessionBus:
        TellUser("the session bus at " + asked + " did not answer within " + Seconds() +
                 kConsequence);
        GoWithoutSessionBus();
        break;
    case Step::Launcher:
        TellUser("the accessibility bus's launcher (org.a11y.Bus on the session bus at " + asked +
                 ") did not answer within " + Seconds() + kConsequence);
        break;
    case Step::X11Property:
        TellUser("the X display " + asked + " did not say within " + Seconds() +
                 " where the accessibility bus is; going on without it, so screen readers "
                 "cannot read the window");
        break;
    case Step::AccessibilityBus:
        TellUser("the accessibility bus at " + asked + " did not answer within " + Seconds() +
                 kConsequence);
        break;
    case Step::Registry:
        TellUser(std::string("the screen readers' registry (") + kRegistry +
                 " on the accessibility bus at " + asked + ") did not answer within " + Seconds() +
                 kConsequence);
        break;
    case Step::Done:
        return;
    }
    GoWithoutAccessibility();
}

void SayRefused(const std::string& address) {
    TellUser("the session bus at " + address +
             " refused the connection; going on without it, so screen readers cannot read the "
             "window");
}

void SayTooSlow(const std::string& address) {
    TellUser("the session bus at " + address + " answered too slowly to open the window within " +
             Seconds() + "; going on without it, so screen readers cannot read the window");
    GoWithoutSessionBus();
}

} // namespace

void ChooseBuses(void (*meanwhile)()) {
    const auto deadline = Clock::now() + kAnswerTimeout;
    const Desktop desktop = DesktopOfEnvironment();
    auto state = std::make_shared<ProbeState>();
    std::thread(ProbeBuses, desktop, state, deadline).detach();
    meanwhile();

    std::unique_lock lock(state->mutex);
    state->changed.wait_until(lock, deadline, [&] { return state->step == Step::Done; });
    state->abandoned = true;
    if (state->step == Step::SessionBus && state->sessionBus) {
        // It answered Hello, but not what came next, by the deadline.
        SayTooSlow(*state->sessionBus);
        GoWithoutAccessibility();
        return;
    }
    if (state->step != Step::Done) {
        LeaveOutUnanswered(state->step, state->asked);
        if (state->step == Step::SessionBus) {
            return;
        }
    }
    if (state->refusedSessionBus) {
        SayRefused(*state->refusedSessionBus);
    }
    if (state->slowSessionBus) {
        SayTooSlow(*state->slowSessionBus);
    }
    // Qt gets the session bus that answered, or none where none could.
    if (state->sessionBus) {
        SetVariable("DBUS_SESSION_BUS_ADDRESS", state->sessionBus->c_str());
    } else {
        GoWithoutSessionBus();
    }
}

} // namespace vcl
