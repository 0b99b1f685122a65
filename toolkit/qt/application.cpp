#include "backend.h"
#include "scale.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QStyleFactory>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace vcl {

namespace {

// The environment is changed only before Qt starts any thread, so reading it
// is safe at any time.
const char* Variable(const char* name) {
    return std::getenv(name); // NOLINT(concurrency-mt-unsafe)
}

// Where Debian's fonts-wine keeps a Tahoma that fontconfig does not scan.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

// The toolkit scales the window itself (scale.h), from the screen's dots per
// inch; Qt's own scaling, or a factor from the environment, would grow it by
// another rule or twice.
void KeepQtFromScaling() {
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1); // NOLINT(concurrency-mt-unsafe)
    unsetenv("QT_SCALE_FACTOR");                 // NOLINT(concurrency-mt-unsafe)
    unsetenv("QT_SCREEN_SCALE_FACTORS");         // NOLINT(concurrency-mt-unsafe)
}

void MakeTahomaAvailable() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        return;
    }
    if (QFileInfo::exists(QString::fromUtf8(kWineTahoma))) {
        QFontDatabase::addApplicationFont(QString::fromUtf8(kWineTahoma));
    }
}

// Qt 6.4 tries X11 alone unless the session's type says Wayland; with a
// compositor and no X server the window can only open through Wayland.
void ChooseWaylandWithoutX() {
    if (Variable("QT_QPA_PLATFORM") == nullptr && Variable("DISPLAY") == nullptr &&
        Variable("WAYLAND_DISPLAY") != nullptr) {
        setenv("QT_QPA_PLATFORM", "wayland", 1); // NOLINT(concurrency-mt-unsafe): no thread yet
    }
}

// With no session bus there is no screen reader to talk to, and Qt's
// accessibility bridge would have libdbus launch a bus of its own, which
// outlives the program and leaves a file under $HOME. libdbus finds a user bus
// in $XDG_RUNTIME_DIR/bus by itself; an unknown transport fails at once.
void StartNoSessionBus() {
    if (const char* address = Variable("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return;
    }
    if (const char* runtime = Variable("XDG_RUNTIME_DIR"); runtime != nullptr) {
        std::error_code error;
        if (std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error)) {
            return;
        }
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1); // NOLINT(concurrency-mt-unsafe)
}

bool HasWaylandPlugin() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

// Why no window can open, in words a user can act on.
std::string NoDisplayReason() {
    const char* display = Variable("DISPLAY");
    if (display != nullptr) {
        return std::string("DISPLAY=") + display;
    }
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (wayland == nullptr) {
        return "DISPLAY is not set";
    }
    const std::string compositor = std::string("WAYLAND_DISPLAY=") + wayland;
    if (!HasWaylandPlugin()) {
        return compositor + " needs Qt's Wayland platform plugin, package qt6-wayland, which is "
                            "not installed; DISPLAY is not set";
    }
    return compositor + ", DISPLAY is not set";
}

// While Qt starts, what it says is held back: its platform plugins' complaints
// (some, like Wayland's, under no category) and its note that the session has
// no XDG_RUNTIME_DIR. If it cannot start at all, the user gets one line saying
// why instead of an abort and advice to reinstall.
void ReportStartFailure(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        // Nothing is left to do if stderr itself fails.
        static_cast<void>(
            std::fprintf(stderr, "duel: cannot open a display (%s); it needs a graphical desktop\n",
                         NoDisplayReason().c_str()));
        std::_Exit(1);
    }
}

// The window icon's sizes at a scale of 1; the window manager asks for them
// times the scale.
constexpr int kLargestWindowIcon = 64;
constexpr int kIconSizeStep = 16;

// The program's icon: the images the executable carries as raw premultiplied
// ARGB32 pixels, :/icons/duel-SIZE.argb for sizes in steps of 16, up to the
// largest the screen's scale calls for: every size is sent to the X server,
// and a 256-pixel image is 256 KiB of it. Each is looked up by name, since
// listing the folder would cost more memory than the rest of the window.
QIcon ApplicationIcon(double scale) {
    QIcon icon;
    const int largest = Scaled(kLargestWindowIcon, scale);
    for (int size = kIconSizeStep; size <= largest; size += kIconSizeStep) {
        const QResource pixels(QStringLiteral(":/icons/duel-%1.argb").arg(size));
        if (!pixels.isValid() || pixels.size() != qint64{size} * size * 4) {
            continue;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        std::memcpy(image.bits(), pixels.data(), static_cast<std::size_t>(pixels.size()));
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return icon;
}

} // namespace

// The environment is changed before Qt starts any thread.
void TApplication::Impl::Start() {
    KeepQtFromScaling();
    ChooseWaylandWithoutX();
    StartNoSessionBus();
    const QtMessageHandler previous = qInstallMessageHandler(ReportStartFailure);
    application = std::make_unique<QApplication>(argc, argv.data());
    qInstallMessageHandler(previous);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(
        ApplicationIcon(ScaleFactor(QGuiApplication::primaryScreen()->logicalDotsPerInchY())));
    QGuiApplication::setDesktopFileName(QStringLiteral("duel"));
    MakeTahomaAvailable();
}

void TApplication::Impl::RunMessageLoop() {
    QApplication::exec();
}

void TApplication::Impl::Stop() {
    application.reset();
}

// A Qt top-level window is always its own taskbar entry; nothing to record.
void TApplication::SetMainFormOnTaskBar(bool) {}

// The first of the locale variables that is set names the language of messages.
std::string UserLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = Variable(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

} // namespace vcl
