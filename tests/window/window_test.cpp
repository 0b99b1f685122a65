// The Duel window as a person meets it: what it shows, where, in which
// colours, and what clicks and keys change. The draws are scripted, so every
// outcome on screen is known in advance.

#include "Unit1.h"
#include "Unit1_dfm.h"
#include "board_picture.h"
#include "duel/duel_board.h"
#include "duel/duel_roll.h"
#include "roll_scripts.h"
#include "scale.h"
#include "scripted_random.h"
#include "toolkit/components.h"
#include "window_board.h"
#include "window_test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

using duel::MarkerSide;

namespace {

using Script = std::vector<ScriptedDraw>;

// Where Debian's fonts-wine keeps the Tahoma that the toolkit makes available.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

// Where a marker's cell stands in a picture (board_picture.h).
std::size_t PictureIndex(MarkerSide side, int g, int p) {
    // Each group takes five cells and a separator, so a side is 4 * 6 = 24 characters wide, with
    // '|' as the upper side's last. Lower group 1, position 2 stands at 24 + 6 + 2 = 32.
    const std::size_t groupWidth = duel::kMarkersPerGroup + 1;
    const std::size_t sideWidth = duel::kGroupsPerSide * groupWidth;
    return (side == MarkerSide::Lower ? sideWidth : 0) + static_cast<std::size_t>(g) * groupWidth +
           static_cast<std::size_t>(p);
}

// The tests set the language whole, in LC_ALL.
bool ReadsPolish() {
    return qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("pl"));
}

// Records the regions of the paint passes a widget gets.
class PaintRecorder : public QObject {
public:
    // Recording lasts as long as the recorder, which takes its filter off again when destroyed.
    // The widget must outlive it.
    explicit PaintRecorder(QWidget& widget)
        : widget_(widget) {
        widget_.installEventFilter(this);
    }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;
    ~PaintRecorder() override { widget_.removeEventFilter(this); }

    std::vector<QRegion> regions;

protected:
    // Sees the paint event before the widget does and returns false, so that the widget still
    // paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) {
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }

private:
    QWidget& widget_;
};

} // namespace

// Lets addColumn and QFETCH carry a script through Qt's meta-type system.
Q_DECLARE_METATYPE(Script)

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void opensWithTheFirstOutcomeDrawn();
    void descriptionIsReplacedBeforeTheWindowIsShown();
    void markersStandAtTheirPlacesSizedToTheirLetter_data();
    void markersStandAtTheirPlacesSizedToTheirLetter();
    void screenShowsTheMarkersInTheirColours();
    void buttonIsPlacedCaptionedAndHoldsTheFocus();
    void showingTheWindowGivesTheButtonTheFocus();
    void buttonIsTheWindowsOnlyChildWidget();
    void pressingTheButtonDrawsACompleteNewOutcome_data();
    void pressingTheButtonDrawsACompleteNewOutcome();
    void aRollRepaintsOnlyItsMarkersInOnePass();
    void labelsIgnoreMouseAndKeyboard();
    void resizingMovesNothing_data();
    void resizingMovesNothing();
    void fontIsEightPointsAtTheScreensDpi();
    void windowIconHasTheSizesTheScaleCallsFor();
    void accessibleTreeReadsTheBoardInOrder();
    void markersAreNamedForScreenReaders();
    void descriptionNamesTheOutcomeOnScreen_data();
    void descriptionNamesTheOutcomeOnScreen();
    void createFormStoresTheReferenceBeforeOnCreate();
    void labelsAnswerAsGoneWhileTheirWindowIsDestroyed();

private:
    QRect MarkerRect(MarkerSide side, int g, int p) const { return board_->MarkerRect(side, g, p); }
    QRect Scaled(const QRect& design) const { return board_->Scaled(design); }
    std::string Picture() const { return board_->Picture(); }
    // Grabs the window anew at each call, so it reports what is on screen at that moment.
    std::string Outcome() const { return OutcomeOf(Picture()); }
    QAccessibleInterface* Form() const { return QAccessible::queryAccessibleInterface(window_); }
    void ExpectPlacesUnchanged() const;
    // Every marker's rectangle, upper side first, group-major.
    std::vector<QRect> MarkerRects() const;

    // Declared before scopedRandom_, which refers to it, so that it is destroyed after it.
    ScriptedRandom random_{
        [](const std::string& fault) { QTest::qFail(fault.c_str(), __FILE__, __LINE__); }};
    std::optional<duel::ScopedProgramRandom> scopedRandom_;
    std::optional<WindowBoard> board_;
    QWidget* window_ = nullptr;
    QPushButton* button_ = nullptr;
    // The window's focus widget as Show left it, before the window was active.
    QWidget* focusAfterShow_ = nullptr;
};

// The scripted source is installed and loaded before the form is made, because the window opens
// with a roll already drawn, and that roll must take its values from the script.
void WindowTest::initTestCase() {
    scopedRandom_.emplace(random_);
    random_.Load(kAllZero);
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    window_ = WindowBoard::FindWindow();
    QVERIFY(window_ != nullptr);
    // Read before waiting for activation, since Qt may set a focus of its own once the window is
    // active.
    focusAfterShow_ = window_->focusWidget();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    board_.emplace(window_);
    button_ = board_->Button();
    QVERIFY(button_ != nullptr);
}

// Returns the rectangles in the order of the loops in aRollRepaintsOnlyItsMarkersInOnePass, which
// walks this vector with a running index.
std::vector<QRect> WindowTest::MarkerRects() const {
    std::vector<QRect> rects;
    for (const auto side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                rects.push_back(MarkerRect(side, g, p));
            }
        }
    }
    return rects;
}

void WindowTest::ExpectPlacesUnchanged() const {
    QCOMPARE(window_->findChildren<QWidget*>(), QList<QWidget*>{button_});
    // Uses a new WindowBoard on purpose. board_ keeps the interfaces it found at the start and
    // would follow a marker that moved, while a new one searches the design places again and shows
    // '!' where no marker is found.
    const std::string picture = WindowBoard(window_).Picture();
    QVERIFY2(picture.find('!') == std::string::npos, picture.c_str());
    QCOMPARE(button_->geometry(), Scaled({2, 112, 252, 16}));
}

void WindowTest::opensWithTheFirstOutcomeDrawn() {
    QCOMPARE(Outcome(), std::string("0000/OOOO"));
    // A capital is a red marker and a small letter one in its side's starting colour. Upper digit
    // 0 crosses the first position, and lower letter O marks both ends.
    QCOMPARE(Picture(), std::string("Xoooo Xoooo Xoooo Xoooo|OoooO OoooO OoooO OoooO"));
    QCOMPARE(random_.Reseeds(), 1);
    // The roll has to use the script up: fewer draws would mean that some group was not rolled.
    QCOMPARE(random_.Draws(), kAllZero.size());
}

void WindowTest::descriptionIsReplacedBeforeTheWindowIsShown() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Duel"));
    QCOMPARE(window_->size(), Scaled({0, 0, 256, 128}).size());
    // The form's background is the same colour as a button's face.
    QCOMPARE(window_->palette().color(QPalette::Window),
             window_->palette().color(QPalette::Button));
    QCOMPARE(button_->text(), QStringLiteral("Generuj duel"));
}

void WindowTest::markersStandAtTheirPlacesSizedToTheirLetter_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("p");
    // Two sides of four groups of five positions give 40 rows, named like "upper g0 p0", so a
    // failure names its marker.
    for (const int side : {0, 1}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                QTest::addRow("%s g%d p%d", side == 0 ? "upper" : "lower", g, p) << side << g << p;
            }
        }
    }
}

void WindowTest::markersStandAtTheirPlacesSizedToTheirLetter() {
    QFETCH(int, side);
    QFETCH(int, g);
    QFETCH(int, p);
    const MarkerSide markerSide = side == 0 ? MarkerSide::Upper : MarkerSide::Lower;
    // Finding the marker already proves its place, because WindowBoard looks for it at the scaled
    // design position. What remains to be checked is its size and its letter.
    const QAccessibleInterface* marker = board_->Marker(markerSide, g, p);
    if (marker == nullptr) {
        QFAIL("no single static text at the marker's place");
    }
    QVERIFY(!marker->state().invisible);
    const QRect rect = MarkerRect(markerSide, g, p);
    const std::string glyph = WindowBoard::SeenGlyph(window_->grab().toImage(), rect);
    QVERIFY2(glyph == "o" || glyph == "x", "no letter inside the marker's rectangle");
    const QFontMetrics metrics(window_->font());
    // The whole line, in whole pixels: Tahoma's ascent and descent are whole
    // already, a fallback face's (without fonts-wine) are not.
    QCOMPARE(rect.height(), static_cast<int>(std::ceil(QFontMetricsF(window_->font()).height())));
    // The rectangle must hold the letter it shows, whichever of the two that is, and yet stay
    // narrower than 16 scaled pixels.
    QVERIFY(rect.width() >= metrics.horizontalAdvance(QString::fromStdString(glyph)));
    QVERIFY(rect.width() < vcl::Scaled(16, board_->Factor()));
}

void WindowTest::screenShowsTheMarkersInTheirColours() {
    // The mixed script gives each upper group a different digit and shows all three lower patterns
    // in a single roll.
    random_.Load(kMixed);
    QTest::mouseClick(button_, Qt::LeftButton);
    QCOMPARE(Outcome(), std::string("0123/OLRO"));
    const QImage image = window_->grab().toImage();
    std::string seen;
    for (const auto side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                // Collects raw hues without PictureCell, so that the starting colours are told
                // apart: blue above, green below.
                seen += SeenHue(image, MarkerRect(side, g, p));
            }
        }
    }
    // Upper digits 0, 1, 2, 3 put the red at that position of their group. On the lower side O
    // reads rgggr, L reads rrggg and R reads gggrr.
    QCOMPARE(PictureOf(seen), std::string("rbbbb brbbb bbrbb bbbrb|rgggr rrggg gggrr rgggr"));
}

void WindowTest::buttonIsPlacedCaptionedAndHoldsTheFocus() {
    QCOMPARE(button_->geometry(), Scaled({2, 112, 252, 16}));
    QCOMPARE(button_->text(), QStringLiteral("Generuj duel"));
    QCOMPARE(QApplication::focusWidget(), button_);
    // The caption fits the button: its text is no taller than the button.
    QVERIFY(button_->fontMetrics().height() <= button_->height());
}

// Qt itself would focus the first control once the window is active; the form
// names it while showing the window, so it holds the focus from the start.
void WindowTest::showingTheWindowGivesTheButtonTheFocus() {
    QCOMPARE(focusAfterShow_, button_);
}

void WindowTest::buttonIsTheWindowsOnlyChildWidget() {
    // findChildren searches at every depth, so a marker made as a widget of its own would appear
    // here. The markers exist only in the window's painting and its accessible tree.
    QCOMPARE(window_->findChildren<QWidget*>(), QList<QWidget*>{button_});
    // Masks the policy, so that a button which also takes focus by click still passes.
    QCOMPARE(window_->findChildren<QWidget*>().front()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

void WindowTest::pressingTheButtonDrawsACompleteNewOutcome_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("outcome");
    // Neighbouring rows differ in their outcome, so a key or click that does nothing leaves the
    // previous row's board standing and fails.
    QTest::newRow("click, all maximum") << "click" << kAllMaximum << "3333/RRRR";
    QTest::newRow("click, mixed") << "click" << kMixed << "0123/OLRO";
    QTest::newRow("space, all zero") << "space" << kAllZero << "0000/OOOO";
    QTest::newRow("space, all maximum") << "space" << kAllMaximum << "3333/RRRR";
    QTest::newRow("enter, mixed") << "enter" << kMixed << "0123/OLRO";
    QTest::newRow("return, all zero") << "return" << kAllZero << "0000/OOOO";
    QTest::newRow("return, all maximum") << "return" << kAllMaximum << "3333/RRRR";
}

void WindowTest::pressingTheButtonDrawsACompleteNewOutcome() {
    QFETCH(QString, input);
    QFETCH(Script, script);
    QFETCH(QString, outcome);
    // The reseed count runs on through all the tests, so it is compared with its value before the
    // roll. The draw count starts again with each Load and can be compared with the script's
    // length.
    const int reseeds = random_.Reseeds();
    random_.Load(script);

    // Keys go to whatever holds the focus, as they would from a real keyboard, and that has to be
    // the button.
    QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused, button_);
    if (input == QLatin1String("click")) {
        QTest::mouseClick(button_, Qt::LeftButton, {}, button_->rect().center());
    } else if (input == QLatin1String("space")) {
        QTest::keyClick(focused, Qt::Key_Space);
    } else if (input == QLatin1String("enter")) {
        // Key_Enter is the one on the keypad and Key_Return the main one. Qt reports them as
        // different keys, so both are tried.
        QTest::keyClick(focused, Qt::Key_Enter);
    } else {
        QTest::keyClick(focused, Qt::Key_Return);
    }

    QCOMPARE(random_.Reseeds(), reseeds + 1);
    QCOMPARE(random_.Draws(), script.size());
    QCOMPARE(QString::fromStdString(Outcome()), outcome);
}

// From all zero to mixed: the reset and the roll touch only the markers that
// were red or become red; the window repaints those, once, and nothing else of
// the board.
void WindowTest::aRollRepaintsOnlyItsMarkersInOnePass() {
    random_.Load(kAllZero);
    QTest::keyClick(button_, Qt::Key_Space);
    // Lets the repaints of this first roll finish, so that the recorder below does not count them.
    QTest::qWait(50);
    const std::string before = Picture();
    const std::vector<QRect> rectsBefore = MarkerRects();
    std::vector<QRegion> boardPasses;
    {
        // The inner block limits the recording to the second roll. The grabs made by Picture stay
        // outside it, because they paint the window too.
        const PaintRecorder paints(*window_);
        random_.Load(kMixed);
        QTest::keyClick(button_, Qt::Key_Space);
        // Updates are painted later from the event loop, so the wait gives a second, unwanted pass
        // the time to show up.
        QTest::qWait(100);
        // Pressing and releasing the button repaints the window beneath it.
        for (const QRegion& region : paints.regions) {
            // A pass lying wholly under the button leaves nothing after the subtraction and is not
            // counted as a pass over the board.
            if (!(region - button_->geometry()).isEmpty()) {
                boardPasses.push_back(region - button_->geometry());
            }
        }
    }
    const std::string after = Picture();
    QCOMPARE(OutcomeOf(after), std::string("0123/OLRO"));

    // Clearing the old markers and setting the new ones must be merged into a single paint.
    QCOMPARE(boardPasses.size(), std::size_t{1});
    const QRegion& board = boardPasses.front();
    // A marker's rectangle follows its caption, "o" or "x", both on the board:
    // a touched marker may repaint as wide as the wider of the two.
    const std::vector<QRect> rectsAfter = MarkerRects();
    const int widest =
        std::max_element(rectsAfter.begin(), rectsAfter.end(), [](const QRect& a, const QRect& b) {
            return a.width() < b.width();
        })->width();
    // touched is the most that may be repainted and changed is the least that must be. A marker
    // that is red before and after, such as position 0 of upper group 0, belongs to touched alone.
    QRegion touched;
    QRegion changed;
    std::size_t marker = 0;
    for (const auto side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p, ++marker) {
                const std::size_t cell = PictureIndex(side, g, p);
                // A capital in either picture means the marker was red before or is red now. Lower
                // group 1 goes from OoooO to OOooo, so positions 0, 1 and 4 are touched, and 1 and
                // 4 also changed.
                if (std::islower(before[cell]) == 0 || std::islower(after[cell]) == 0) {
                    touched += QRect(rectsAfter[marker].topLeft(),
                                     QSize(widest, rectsAfter[marker].height()));
                }
                if (before[cell] != after[cell]) {
                    // Both rectangles count, because a wider old letter leaves pixels that the
                    // narrower new one does not cover.
                    changed += QRegion(rectsBefore[marker]) + rectsAfter[marker];
                }
            }
        }
    }
    // Without a change, the check that the pass covers it would hold for nothing.
    QVERIFY(!changed.isEmpty());
    // The fallback face's taller line takes the lower markers into the
    // button's first row, which the button itself paints.
    changed -= button_->geometry();
    // The pass contains the whole of changed, and the next check shows that it holds nothing
    // outside touched.
    QCOMPARE(board & changed, changed);
    QCOMPARE(board - touched, QRegion());
}

void WindowTest::labelsIgnoreMouseAndKeyboard() {
    const std::string before = Picture();
    const int reseeds = random_.Reseeds();
    for (const auto side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                const QPoint centre = MarkerRect(side, g, p).center();
                // No widget lies under the marker, so a real click there would reach the window
                // itself, which is where the test sends it.
                QCOMPARE(window_->childAt(centre), nullptr);
                QTest::mouseClick(window_, Qt::LeftButton, {}, centre);
                QCOMPARE(QApplication::focusWidget(), button_);
            }
        }
    }
    // The button is the only stop in the tab order, so Tab has to lead back to it.
    QTest::keyClick(button_, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button_);
    QCOMPARE(random_.Reseeds(), reseeds);
    QCOMPARE(Picture(), before);
}

void WindowTest::resizingMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    // Sizes are in design pixels and are scaled by the test before use.
    QTest::newRow("larger") << QSize(480, 320);
    QTest::newRow("smaller") << QSize(120, 60);
    QTest::newRow("back to its own size") << QSize(256, 128);
}

void WindowTest::resizingMovesNothing() {
    QFETCH(QSize, size);
    // Each row starts from the full size, so that before shows the whole board even when the
    // previous row left the window small.
    window_->resize(Scaled({0, 0, 256, 128}).size());
    const std::string before = Picture();
    const QSize scaled = Scaled({{}, size}).size();
    window_->resize(scaled);
    // Not QTRY_COMPARE, whose Qt 6.8 expansion narrows its timeout to int here;
    // the comparison after the wait says what differs.
    static_cast<void>(QTest::qWaitFor([&] { return window_->size() == scaled; }));
    QCOMPARE(window_->size(), scaled);
    // Holds in the small window too: a marker cut off by the edge is still in the accessible tree
    // and reads '?', not the '!' of a missing one.
    ExpectPlacesUnchanged();
    // The resize may not change what the board shows; a smaller window only
    // cuts off the markers that no longer fit.
    std::string expected = before;
    for (const auto side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                // The expectation follows the marker's full rectangle, so one that is only partly
                // inside the window also counts as cut off.
                if (!window_->rect().contains(MarkerRect(side, g, p))) {
                    expected[PictureIndex(side, g, p)] = '?';
                }
            }
        }
    }
    QCOMPARE(QString::fromStdString(Picture()), QString::fromStdString(expected));
}

void WindowTest::fontIsEightPointsAtTheScreensDpi() {
    // Each row names the dpi it must come to: a QT_FONT_DPI no screen has is
    // replaced before Qt reads it, so the variable itself proves nothing.
    QVERIFY2(qEnvironmentVariableIsSet("WINDOW_TEST_EXPECTED_DPI"), "the test's row names no dpi");
    const double dpi = window_->screen()->logicalDotsPerInchY();
    QCOMPARE(dpi, qEnvironmentVariable("WINDOW_TEST_EXPECTED_DPI").toDouble());
    const int expectedPixels = static_cast<int>(std::lround(11 * dpi / 96));
    QCOMPARE(window_->devicePixelRatio(), 1.0);
    // The labels are drawn in the window's own font.
    QCOMPARE(window_->font().pixelSize(), expectedPixels);
    QCOMPARE(button_->font().pixelSize(), expectedPixels);
    // The scripts install fonts-wine, whose Tahoma the toolkit makes available,
    // where the archive has it; the package only recommends it.
    if (QFileInfo::exists(QString::fromLatin1(kWineTahoma)) ||
        QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        QCOMPARE(QFontInfo(window_->font()).family(), QStringLiteral("Tahoma"));
    } else {
        qInfo("No Tahoma here (fonts-wine is not installed): the face, %s, is not checked",
              qPrintable(QFontInfo(window_->font()).family()));
    }
    QCOMPARE(window_->size(), Scaled({0, 0, 256, 128}).size());
    ExpectPlacesUnchanged();
}

// The icon the window manager gets: every size up to 64 pixels times the
// scale, each with the pixels of the PNG it was made from (compared as a
// pixmap holds them, premultiplied).
void WindowTest::windowIconHasTheSizesTheScaleCallsFor() {
    const QIcon icon = window_->windowIcon();
    QList<int> sizes;
    for (const QSize& size : icon.availableSizes()) {
        sizes.append(size.width());
    }
    std::sort(sizes.begin(), sizes.end());
    QList<int> expected{16, 22, 24, 32, 48, 64};
    for (const int large : {128, 256}) {
        if (large <= vcl::Scaled(64, board_->Factor())) {
            expected.append(large);
        }
    }
    QCOMPARE(sizes, expected);
    for (const int size : expected) {
        const QImage shown =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = QImage(QStringLiteral(DUEL_ICONS_DIR "/duel-%1.png").arg(size))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(!drawn.isNull(), qPrintable(QStringLiteral("no duel-%1.png").arg(size)));
        QCOMPARE(shown, drawn);
    }
}

// Upper side group by group, position by position, then the lower side, then
// the button, which holds the focus.
void WindowTest::accessibleTreeReadsTheBoardInOrder() {
    QAccessibleInterface* form = Form();
    QCOMPARE(form->role(), QAccessible::Window);
    QCOMPARE(form->text(QAccessible::Name), QStringLiteral("Duel"));
    QCOMPARE(form->childCount(), 2 * duel::kMarkersPerSide + 1);
    // Indexed by whether the side is the lower one, 0 for upper and 1 for lower. Only the
    // beginning of a name is given here, as its last word depends on the outcome.
    const std::array<QString, 2> side{
        ReadsPolish() ? QStringLiteral("górna grupa %1, pozycja %2, ")
                      : QStringLiteral("upper group %1, position %2, "),
        ReadsPolish() ? QStringLiteral("dolna grupa %1, pozycja %2, ")
                      : QStringLiteral("lower group %1, position %2, ")};
    // Runs on across both sides, so after the loops it stands at 40, the button's place.
    int index = 0;
    for (const auto markerSide : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p, ++index) {
                QAccessibleInterface* child = form->child(index);
                QVERIFY(child != nullptr);
                QCOMPARE(child->role(), QAccessible::StaticText);
                const QString name = child->text(QAccessible::Name);
                QVERIFY2(
                    name.startsWith(side[markerSide == MarkerSide::Lower].arg(g + 1).arg(p + 1)),
                    qPrintable(name));
                // The child found by order and the one found by place must be the same interface,
                // which ties reading order to position.
                QCOMPARE(child, board_->Marker(markerSide, g, p));
                QCOMPARE(child->parent(), form);
                QCOMPARE(form->indexOfChild(child), index);
                const QRect rect = child->rect();
                // Child rectangles are in screen coordinates, as is the point childAt expects, so
                // no mapping is needed.
                QCOMPARE(form->childAt(rect.center().x(), rect.center().y()), child);
            }
        }
    }
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(button_);
    QCOMPARE(form->child(index), button);
    QCOMPARE(form->indexOfChild(button), index);
    QCOMPARE(button->parent(), form);
    QCOMPARE(form->focusChild(), button);
    QVERIFY(button->state().focused);
    // One past the last child must give nullptr and not some other interface.
    QCOMPARE(form->child(index + 1), nullptr);
}

void WindowTest::markersAreNamedForScreenReaders() {
    random_.Load(kAllZero);
    QTest::mouseClick(button_, Qt::LeftButton);
    // A missing marker becomes a text of its own, so the comparison fails with a readable message
    // and nothing is read through a null pointer.
    const auto name = [this](MarkerSide side, int g, int p) {
        const QAccessibleInterface* marker = board_->Marker(side, g, p);
        return marker == nullptr ? QStringLiteral("no marker at its place")
                                 : marker->text(QAccessible::Name);
    };
    const bool polish = ReadsPolish();
    QCOMPARE(name(MarkerSide::Upper, 0, 0),
             polish ? QStringLiteral("górna grupa 1, pozycja 1, skreślony")
                    : QStringLiteral("upper group 1, position 1, crossed"));
    // Indices count from 0 and spoken names from 1, so (3, 4) reads as group 4, position 5. After
    // an all-zero roll only the first position of an upper group is crossed.
    QCOMPARE(name(MarkerSide::Upper, 3, 4),
             polish ? QStringLiteral("górna grupa 4, pozycja 5, nieskreślony")
                    : QStringLiteral("upper group 4, position 5, not crossed"));
    // With both ends marked, position 5 of a lower group is marked and position 3 in the middle is
    // not.
    QCOMPARE(name(MarkerSide::Lower, 1, 4),
             polish ? QStringLiteral("dolna grupa 2, pozycja 5, zaznaczony")
                    : QStringLiteral("lower group 2, position 5, marked"));
    QCOMPARE(name(MarkerSide::Lower, 1, 2),
             polish ? QStringLiteral("dolna grupa 2, pozycja 3, niezaznaczony")
                    : QStringLiteral("lower group 2, position 3, not marked"));
    QCOMPARE(QAccessible::queryAccessibleInterface(button_)->text(QAccessible::Name),
             QStringLiteral("Generuj duel"));
}

void WindowTest::descriptionNamesTheOutcomeOnScreen_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    // Spoken upper numbers are one above the digits of the outcome, so 0123 is read as 1, 2, 3, 4.
    // The letters O, L and R become both ends, left pair and right pair.
    QTest::newRow("all zero") << kAllZero << "0000/OOOO"
                              << "Upper 1, 1, 1, 1. Lower both ends, both ends, both ends, both "
                                 "ends."
                              << "Góra 1, 1, 1, 1. Dół oba końce, oba końce, oba końce, oba "
                                 "końce.";
    QTest::newRow("all maximum")
        << kAllMaximum << "3333/RRRR"
        << "Upper 4, 4, 4, 4. Lower right pair, right pair, right pair, right pair."
        << "Góra 4, 4, 4, 4. Dół prawa para, prawa para, prawa para, prawa para.";
    QTest::newRow("mixed") << kMixed << "0123/OLRO"
                           << "Upper 1, 2, 3, 4. Lower both ends, left pair, right pair, both "
                              "ends."
                           << "Góra 1, 2, 3, 4. Dół oba końce, lewa para, prawa para, oba "
                              "końce.";
}

// The focused button reads the outcome the screen shows; the window, which a
// screen reader also speaks as it opens, only its caption.
void WindowTest::descriptionNamesTheOutcomeOnScreen() {
    QFETCH(Script, script);
    QFETCH(QString, outcome);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    random_.Load(script);
    QTest::mouseClick(button_, Qt::LeftButton);
    QCOMPARE(QString::fromStdString(Outcome()), outcome);
    const QString& words = ReadsPolish() ? polish : english;
    // Past the space that tells an outcome rolled twice, which no one hears.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(button_)->text(QAccessible::Description).trimmed(),
        words);
    QCOMPARE(Form()->text(QAccessible::Description), QString());
    QCOMPARE(Form()->text(QAccessible::Name), QStringLiteral("Duel"));
}

namespace {

// Unit1's description under another caption and size, so what OnCreate sees
// is told apart from what FormCreate makes of the window.
constexpr vcl::TFormDescription kProbeDescription = [] {
    // Starts from a copy of Form1's description, so whatever is not set below stays as it is
    // there.
    vcl::TFormDescription description = kForm1Description;
    description.caption = "Probe";
    description.clientWidth = 300;
    return description;
}();

// A form that records, from inside its OnCreate, what it could see.
class TProbeForm : public vcl::TForm {
public:
    explicit TProbeForm(vcl::TComponent* AOwner);

    // The variable handed to CreateForm, as Form1 is for the real form. It is static so that the
    // form's own handler can compare it with this.
    static TProbeForm* reference;
    bool referenceWasSet = false;
    std::string captionSeen;
    int widthSeen = 0;
    // Counted, not merely flagged, so that a second call of OnCreate is noticed.
    int creates = 0;
};

TProbeForm* TProbeForm::reference = nullptr;

TProbeForm::TProbeForm(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner, kProbeDescription) {
    // The handler is set in the constructor body, after the TForm part is built. If the base
    // constructor fired OnCreate itself, the handler would not be there yet and creates would stay
    // 0.
    OnCreate = [this](const vcl::TObject* Sender) {
        ++creates;
        // True only if CreateForm had already stored the new form in reference when it fired the
        // event with that form as Sender.
        referenceWasSet = reference == this && Sender == this;
        captionSeen = Caption();
        widthSeen = ClientWidth();
    };
}

} // namespace

void WindowTest::createFormStoresTheReferenceBeforeOnCreate() {
    vcl::Application().CreateForm(TProbeForm::reference);
    QVERIFY(TProbeForm::reference != nullptr);
    QCOMPARE(TProbeForm::reference->creates, 1);
    QVERIFY(TProbeForm::reference->referenceWasSet);
    QCOMPARE(TProbeForm::reference->captionSeen, std::string("Probe"));
    QCOMPARE(TProbeForm::reference->widthSeen, 300);
    // Form1 was created first and stays the main form when another form is created after it. The
    // cast gives both sides the same pointer type for the comparison.
    QCOMPARE(vcl::Application().MainForm(), static_cast<vcl::TForm*>(Form1));
}

namespace {

// What a label's interface, kept by a screen reader, answers.
struct LabelAnswer {
    bool valid;
    QString name;
    QRect rect;
    bool hasWindow;
    bool invisible;
};

} // namespace

// A screen reader keeps the labels' interfaces it was given and may ask them
// while Qt destroys their window: Qt tells of the destruction from QWidget's
// own destructor, where the window is a FormWindow no longer. They answer as
// gone, without reaching the window as what it was (a downcast, which the
// sanitizers report).
void WindowTest::labelsAnswerAsGoneWhileTheirWindowIsDestroyed() {
    const std::array<std::string, 3> names{"first", "second", "third"};
    std::vector<QAccessible::Id> labels;
    std::vector<LabelAnswer> answers;
    const QWidgetList before = QApplication::topLevelWidgets();
    std::optional<vcl::TForm> form(std::in_place, nullptr, kForm1Description);
    for (const std::string& name : names) {
        auto& label = vcl::TComponent::Create<vcl::TLabel>(*form);
        label.SetParent(*form);
        label.SetCaption("o");
        label.SetAccessibleName(name);
    }
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget)) {
            window = widget;
        }
    }
    QVERIFY(window != nullptr);
    // Connected before Qt's cache of interfaces connects to the same signal,
    // so that the cache of Qt 6.4 and 6.11 still holds the labels' interfaces
    // when this asks; Qt 6.8's lets go of them before, and none is asked.
    connect(window, &QObject::destroyed, this, [&labels, &answers] {
        for (const QAccessible::Id id : labels) {
            if (QAccessibleInterface* label = QAccessible::accessibleInterface(id)) {
                answers.push_back({label->isValid(), label->text(QAccessible::Name), label->rect(),
                                   label->window() != nullptr,
                                   static_cast<bool>(label->state().invisible)});
            }
        }
    });
    QAccessibleInterface* formInterface = QAccessible::queryAccessibleInterface(window);
    QCOMPARE(formInterface->childCount(), static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAccessibleInterface* label = formInterface->child(static_cast<int>(i));
        QVERIFY(label != nullptr && label->isValid());
        QCOMPARE(label->text(QAccessible::Name), QString::fromStdString(names[i]));
        labels.push_back(QAccessible::uniqueId(label));
    }
    form.reset();
    QVERIFY2(answers.empty() || answers.size() == names.size(),
             qPrintable(QStringLiteral("%1 of the labels asked").arg(answers.size())));
    for (const LabelAnswer& answer : answers) {
        QVERIFY(!answer.valid);
        QCOMPARE(answer.name, QString());
        QCOMPARE(answer.rect, QRect());
        QVERIFY(!answer.hasWindow);
        QVERIFY(answer.invisible);
    }
}

int main(int argc, char** argv) {
    // Constructing the test touches no window; the form and the board come later, in initTestCase.
    WindowTest test;
    return RunOnApplication(test, argc, argv);
}

#include "window_test.moc"
