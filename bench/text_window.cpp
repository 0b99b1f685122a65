// The text floor for start-up: a window with one label and one button in the
// board's font and style, which pays for fonts as every text window does.

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString tahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")) &&
        QFileInfo::exists(tahoma)) {
        QFontDatabase::addApplicationFont(tahoma);
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Text"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    window.setFont(font);
    window.resize(256, 128);
    QLabel label(QStringLiteral("o"), &window);
    label.move(8, 40);
    QPushButton button(QStringLiteral("Generuj duel"), &window);
    button.setGeometry(2, 112, 252, 16);
    window.show();
    return QApplication::exec();
}
