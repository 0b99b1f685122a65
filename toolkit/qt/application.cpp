#include "backend.h"
#include "qt_quirks.h"
#include "scale.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QStyleFactory>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vcl {

namespace {

// The toolkit scales the window itself (scale.h), from the screen's dots per
// inch; Qt's own scaling, or a factor from the environment, would grow it by
// another rule or twice.
void KeepQtFromScaling() {
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1); // NOLINT(concurrency-mt-unsafe): no thread yet
    unsetenv("QT_SCALE_FACTOR");                 // NOLINT(concurrency-mt-unsafe)
    unsetenv("QT_SCREEN_SCALE_FACTORS");         // NOLINT(concurrency-mt-unsafe)
}

// Debian's fonts-wine keeps a Tahoma where fontconfig does not look.
void MakeTahomaAvailable() {
    const QString wineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")) &&
        QFileInfo::exists(wineTahoma)) {
        QFontDatabase::addApplicationFont(wineTahoma);
    }
}

// The sizes a desktop draws a window's icon at (22 and 24 in title bars and
// panels), the largest at a scale of 1 being 64, which grows with the scale.
constexpr std::array kWindowIconSizes{16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kLargestWindowIcon = 64;

// The program's icon: the images the executable carries as raw premultiplied
// ARGB32 pixels, :/icons/duel-SIZE.argb, up to the largest the screen's scale
// calls for: every size is sent to the X server, and a 256-pixel image is
// 256 KiB of it. Each is looked up by name, since listing the folder would
// cost more memory than the rest of the window.
QIcon ApplicationIcon(double scale) {
    QIcon icon;
    const int largest = Scaled(kLargestWindowIcon, scale);
    for (const int size : kWindowIconSizes) {
        if (size > largest) {
            break;
        }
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

void TApplication::Impl::Start() {
    KeepQtFromScaling();
    HookEventDelivery();
    qt = StartQtOnDesktop(argc, argv.data(), QtNotices());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ApplicationIcon(ScaleFactor(qt.dotsPerInch)));
    QGuiApplication::setDesktopFileName(QStringLiteral("duel"));
    MakeTahomaAvailable();
}

// One of the steps every backend's Impl has, called by the shared outline
// (graphic_controls.h), so a member.
// cppcheck-suppress functionStatic
int TApplication::Impl::RunMessageLoop() {
    return QApplication::exec();
}

void TApplication::Impl::Stop() {
    const QDBusConnection sessionBus = SessionBusQtOpened();
    qt.application.reset();
    SendWhatQtQueued(sessionBus);
}

// A Qt top-level window is always its own taskbar entry; nothing to record.
// The application object's call on every platform, so a member.
// cppcheck-suppress functionStatic
void TApplication::SetMainFormOnTaskBar(bool) {}

// The first of the locale variables that is set names the language of messages.
std::string UserLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the environment is set only before Qt starts
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

} // namespace vcl
