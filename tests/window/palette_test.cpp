// The window's background under a desktop palette whose window and button
// colours differ (the style Qt picks offscreen gives both the same): the form
// is painted in the button face, the colour its description names, and not in
// the palette's window colour.

#include "Unit1.h"
#include "toolkit/components.h"
#include "window_board.h"
#include "window_test_main.h"

#include <QApplication>
#include <QPalette>
#include <QRegion>
#include <QTest>

#include <optional>

namespace {

// The two must differ, or painting in the wrong one would go unnoticed.
const QColor kWindowColour(204, 232, 255);
const QColor kButtonColour(236, 233, 216);

} // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void backgroundIsTheButtonFace();

private:
    // Empty until initTestCase has shown the form, as a WindowBoard is built from an existing
    // window. Qt Test runs initTestCase first and skips the test functions if it fails.
    std::optional<WindowBoard> board_;
};

void PaletteTest::initTestCase() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, kWindowColour);
    palette.setColor(QPalette::Button, kButtonColour);
    // Set before the form is created, so the form is built and painted under this palette from the
    // start.
    QApplication::setPalette(palette);
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    QWidget* window = WindowBoard::FindWindow();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    board_.emplace(window);
}

void PaletteTest::backgroundIsTheButtonFace() {
    const QImage image = board_->Window()->grab().toImage();
    QRegion background(board_->Scaled({0, 0, 256, 112}));
    for (const auto side : {duel::MarkerSide::Upper, duel::MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                // Markers paint their own glyphs, so their rectangles are cut out and only the
                // bare background around them is left to compare.
                background -= board_->MarkerRect(side, g, p);
            }
        }
    }
    int wrong = 0;
    QString first;
    for (const QRect& part : background) {
        // QRect's bottom() and right() are the last row and column inside it, hence <=.
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                const QColor seen = image.pixelColor(x, y);
                // The count goes up only on a mismatch, since && stops earlier otherwise, and the
                // old value 0 picks out the first one to describe.
                if (seen != kButtonColour && wrong++ == 0) {
                    first = QStringLiteral("%1 at %2,%3").arg(seen.name()).arg(x).arg(y);
                }
            }
        }
    }
    const QString message = QStringLiteral("%1 background pixels are not the button face %2 "
                                           "(the window colour is %3), the first %4")
                                .arg(wrong)
                                .arg(kButtonColour.name(), kWindowColour.name(), first);
    // Checked once after the scan, so a wrongly painted window gives one message with a count
    // instead of stopping at its first pixel.
    QVERIFY2(wrong == 0, qPrintable(message));
}

int main(int argc, char** argv) {
    PaletteTest test;
    return RunOnApplication(test, argc, argv);
}

#include "palette_test.moc"
