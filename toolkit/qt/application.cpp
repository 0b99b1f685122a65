#include "backend.h"
#include "harmless_notices.h"
#include "scale.h"
#include "start_up.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vcl {

namespace {

// Where Debian's fonts-wine keeps a Tahoma that fontconfig does not scan.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

// The toolkit scales the window itself (scale.h), from the screen's dots per
// inch; Qt's own scaling, or a factor from the environment, would grow it by
// another rule or twice.
void KeepQtFromScaling() {
    SetVariable("QT_ENABLE_HIGHDPI_SCALING", "0");
    unsetenv("QT_SCALE_FACTOR");         // NOLINT(concurrency-mt-unsafe): no thread yet
    unsetenv("QT_SCREEN_SCALE_FACTORS"); // NOLINT(concurrency-mt-unsafe)
}

// A display server that goes away while Qt writes to it would end the program
// with a signal and no word; ignored, the write fails and Qt's error path
// reports the broken connection.
void SurviveBrokenConnections() {
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

void MakeTahomaAvailable() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        return;
    }
    if (QFileInfo::exists(QString::fromUtf8(kWineTahoma))) {
        QFontDatabase::addApplicationFont(QString::fromUtf8(kWineTahoma));
    }
}

// While Qt starts, what it says is held back: its platform plugins' complaints
// (some, like Wayland's, under no category) and its note that the session has
// no XDG_RUNTIME_DIR. If it cannot start at all, the user gets one line saying
// why instead of an abort and advice to reinstall.
void ReportStartFailure(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        EndForFailedPlatform();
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

// The name under which Qt keeps its session bus connection once it has opened
// it (read in Qt 6.4, 6.8 and 6.11); found by it, a connection is not opened.
constexpr const char* kQtSessionBusName = "qt_default_session_bus";

// Qt's D-Bus thread sends what the program queues, in turn, and stops with
// the program, dropping what it still holds: the answers Qt gives, as it goes,
// to a screen reader's last questions would be lost (and leak). A call's
// answer comes only once everything queued before it has gone out.
void SendWhatQtQueued(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return;
    }
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    static_cast<void>(bus.call(ping, QDBus::Block, static_cast<int>(kAnswerTimeout.count())));
}

} // namespace

// The environment is changed only before Qt starts any thread, so reading it
// is safe at any time.
const char* Variable(const char* name) {
    return std::getenv(name); // NOLINT(concurrency-mt-unsafe)
}

void SetVariable(const char* name, const char* value) {
    setenv(name, value, 1); // NOLINT(concurrency-mt-unsafe): no thread reads it
}

void TellUser(const std::string& sentence) {
    // Nothing is left to do if stderr itself fails.
    static_cast<void>(std::fprintf(stderr, "duel: %s\n", sentence.c_str()));
}

void TApplication::Impl::Start() {
    SurviveBrokenConnections();
    KeepQtFromScaling();
    CheckFontDpiSetting();
    ChoosePlatform();
    ChooseBuses();
    const QtMessageHandler previous = qInstallMessageHandler(ReportStartFailure);
    application = std::make_unique<QApplication>(argc, argv.data());
    PassOnAllButHarmlessNotices(previous);
    SortQtMessages();
    WatchX11Connection();
    dotsPerInch = UsableScreenDotsPerInch();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ApplicationIcon(ScaleFactor(dotsPerInch)));
    QGuiApplication::setDesktopFileName(QStringLiteral("duel"));
    MakeTahomaAvailable();
}

int TApplication::Impl::RunMessageLoop() {
    return QApplication::exec();
}

void TApplication::Impl::Stop() {
    // Only the connection Qt opened is taken: opened now, a connection to a
    // bus that has stopped would wait for its Hello without end.
    const QDBusConnection sessionBus(QString::fromLatin1(kQtSessionBusName));
    application.reset();
    SendWhatQtQueued(sessionBus);
}

// A Qt top-level window is always its own taskbar entry; nothing to record.
void TApplication::SetMainFormOnTaskBar(bool) {}

// The first of the locale variables that is set names the language of messages.
std::string UserLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = Variable(variable); IsSet(value)) {
            return value;
        }
    }
    return {};
}

} // namespace vcl
