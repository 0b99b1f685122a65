#include "backend.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vcl {

namespace {

// Where Debian's fonts-wine keeps a Tahoma that fontconfig does not scan.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

// Sizes and places are plain pixels whatever the screen; only the font follows
// the screen's dots per inch. Qt's own scaling would grow everything.
// The environment is changed before Qt starts any thread.
void KeepPixelsPlain() {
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

// While Qt starts, its platform plugin's complaints are held back; if it cannot
// start at all, the user gets one line saying why instead of an abort and
// advice to reinstall.
void ReportStartFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const char* display =
            std::getenv("DISPLAY"); // NOLINT(concurrency-mt-unsafe): no thread yet
        // Nothing is left to do if stderr itself fails.
        static_cast<void>(std::fprintf(
            stderr, "duel: cannot open a display (%s%s); it needs a graphical desktop\n",
            display != nullptr ? "DISPLAY=" : "DISPLAY is not set",
            display != nullptr ? display : ""));
        std::_Exit(1);
    }
    const bool fromPlatform =
        context.category != nullptr && std::string_view(context.category).starts_with("qt.qpa");
    if (!fromPlatform) {
        static_cast<void>(std::fprintf(stderr, "%s\n", qPrintable(message)));
    }
}

// The program's icon: every PNG the executable carries under :/icons. Read as
// PNG by name, since finding the format out would load every image plugin
// there is, which costs more memory than the rest of the window.
QIcon ApplicationIcon() {
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QFileInfo& file : icons.entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
        QImageReader reader(file.filePath(), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace

void TApplication::Impl::Start() {
    KeepPixelsPlain();
    const QtMessageHandler previous = qInstallMessageHandler(ReportStartFailure);
    application = std::make_unique<QApplication>(argc, argv.data());
    qInstallMessageHandler(previous);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ApplicationIcon());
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
        const char* value = std::getenv(variable); // NOLINT(concurrency-mt-unsafe): read once
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

} // namespace vcl
