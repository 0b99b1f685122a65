// The Duel window as a person meets it: what it shows, where, in which
// colours, and what clicks and keys change. The draws are scripted, so every
// outcome on screen is known in advance.

#include "Unit1.h"
#include "Unit1_dfm.h"
#include "board_picture.h"
#include "duel/duel_board.h"
#include "duel/duel_roll.h"
#include "roll_scripts.h"
#include "scripted_random.h"
#include "toolkit/components.h"
#include "window_board.h"
#include "window_test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <optional>

using duel::MarkerSide;

namespace {

using Script = std::vector<ScriptedDraw>;

// Which of the board's colours a pixel shows, or '-' for none of them.
char Hue(QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (r > 2 * (g + b) / 3 + 60) {
        return 'r';
    }
    if (g > 2 * (r + b) / 3 + 40) {
        return 'g';
    }
    if (b > 2 * (r + g) / 3 + 60) {
        return 'b';
    }
    return '-';
}

// The colour a person sees in a rectangle: that of its most saturated pixel.
char SeenHue(const QImage& image, const QRect& rect) {
    int bestSaturation = -1;
    char hue = '-';
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.hsvSaturation() > bestSaturation) {
                bestSaturation = colour.hsvSaturation();
                hue = Hue(colour.rgb());
            }
        }
    }
    return hue;
}

} // namespace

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
    void pressingTheButtonDrawsACompleteNewOutcome_data();
    void pressingTheButtonDrawsACompleteNewOutcome();
    void labelsIgnoreMouseAndKeyboard();
    void resizingMovesNothing_data();
    void resizingMovesNothing();
    void fontIsEightPointsAtTheScreensDpi();
    void markersAreNamedForScreenReaders();
    void createFormStoresTheReferenceBeforeOnCreate();

private:
    QLabel* Marker(MarkerSide side, int g, int p) const { return board_->Marker(side, g, p); }
    std::string Picture() const { return board_->Picture(); }
    std::string Outcome() const { return OutcomeOf(Picture()); }
    void ExpectPlacesUnchanged() const;

    ScriptedRandom random_{
        [](const std::string& fault) { QTest::qFail(fault.c_str(), __FILE__, __LINE__); }};
    std::optional<duel::ScopedProgramRandom> scopedRandom_;
    std::optional<WindowBoard> board_;
    QWidget* window_ = nullptr;
    QPushButton* button_ = nullptr;
};

void WindowTest::initTestCase() {
    scopedRandom_.emplace(random_);
    random_.Load(kAllZero);
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    window_ = WindowBoard::FindWindow();
    QVERIFY(window_ != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window_));
    board_.emplace(window_);
    button_ = board_->Button();
    QVERIFY(button_ != nullptr);
}

void WindowTest::ExpectPlacesUnchanged() const {
    QCOMPARE(window_->findChildren<QLabel*>().size(), 2 * duel::kMarkersPerSide);
    const std::string picture = WindowBoard(window_).Picture();
    QVERIFY2(picture.find('!') == std::string::npos, picture.c_str());
    QCOMPARE(button_->geometry(), QRect(2, 112, 252, 16));
}

void WindowTest::opensWithTheFirstOutcomeDrawn() {
    QCOMPARE(Outcome(), std::string("0000/OOOO"));
    QCOMPARE(Picture(), std::string("Xoooo Xoooo Xoooo Xoooo|OoooO OoooO OoooO OoooO"));
    QCOMPARE(random_.Reseeds(), 1);
    QCOMPARE(random_.Draws(), kAllZero.size());
}

void WindowTest::descriptionIsReplacedBeforeTheWindowIsShown() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Duel"));
    QCOMPARE(window_->size(), QSize(256, 128));
    QCOMPARE(window_->palette().color(QPalette::Window),
             window_->palette().color(QPalette::Button));
    QCOMPARE(button_->text(), QStringLiteral("Generuj duel"));
}

void WindowTest::markersStandAtTheirPlacesSizedToTheirLetter_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("p");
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
    const QLabel* label = Marker(side == 0 ? MarkerSide::Upper : MarkerSide::Lower, g, p);
    if (label == nullptr) {
        QFAIL("no single label at the marker's place");
    }
    QVERIFY(label->isVisible());
    QCOMPARE(label->size(), label->sizeHint());
    const QFontMetrics metrics(label->font());
    QCOMPARE(label->height(), metrics.height());
    QVERIFY(label->width() >= metrics.horizontalAdvance(label->text()));
    QVERIFY(label->width() < 16);
    QVERIFY(!label->autoFillBackground());
}

void WindowTest::screenShowsTheMarkersInTheirColours() {
    random_.Load(kMixed);
    QTest::mouseClick(button_, Qt::LeftButton);
    QCOMPARE(Outcome(), std::string("0123/OLRO"));
    const QImage image = window_->grab().toImage();
    std::string seen;
    for (const auto side : {MarkerSide::Upper, MarkerSide::Lower}) {
        for (int g = 0; g < duel::kGroupsPerSide; ++g) {
            for (int p = 0; p < duel::kMarkersPerGroup; ++p) {
                seen += SeenHue(image, Marker(side, g, p)->geometry());
            }
        }
    }
    QCOMPARE(PictureOf(seen), std::string("rbbbb brbbb bbrbb bbbrb|rgggr rrggg gggrr rgggr"));
}

void WindowTest::buttonIsPlacedCaptionedAndHoldsTheFocus() {
    QCOMPARE(button_->geometry(), QRect(2, 112, 252, 16));
    QCOMPARE(button_->text(), QStringLiteral("Generuj duel"));
    QCOMPARE(QApplication::focusWidget(), button_);
    for (const QWidget* child : window_->findChildren<QWidget*>()) {
        QVERIFY2(child == button_ || child->focusPolicy() == Qt::NoFocus,
                 qPrintable(child->metaObject()->className()));
    }
    // The caption fits the 16-pixel button: its text is no taller than the button.
    QVERIFY(button_->fontMetrics().height() <= button_->height());
}

void WindowTest::pressingTheButtonDrawsACompleteNewOutcome_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("outcome");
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
    const int reseeds = random_.Reseeds();
    random_.Load(script);

    QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused, button_);
    if (input == QLatin1String("click")) {
        QTest::mouseClick(button_, Qt::LeftButton, {}, button_->rect().center());
    } else if (input == QLatin1String("space")) {
        QTest::keyClick(focused, Qt::Key_Space);
    } else if (input == QLatin1String("enter")) {
        QTest::keyClick(focused, Qt::Key_Enter);
    } else {
        QTest::keyClick(focused, Qt::Key_Return);
    }

    QCOMPARE(random_.Reseeds(), reseeds + 1);
    QCOMPARE(random_.Draws(), script.size());
    QCOMPARE(QString::fromStdString(Outcome()), outcome);
}

void WindowTest::labelsIgnoreMouseAndKeyboard() {
    const std::string before = Picture();
    const int reseeds = random_.Reseeds();
    for (QLabel* label : window_->findChildren<QLabel*>()) {
        QTest::mouseClick(window_, Qt::LeftButton, {}, label->geometry().center());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QTest::keyClick(button_, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button_);
    QCOMPARE(random_.Reseeds(), reseeds);
    QCOMPARE(Picture(), before);
}

void WindowTest::resizingMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(480, 320);
    QTest::newRow("smaller") << QSize(120, 60);
    QTest::newRow("back to its own size") << QSize(256, 128);
}

void WindowTest::resizingMovesNothing() {
    QFETCH(QSize, size);
    const std::string before = Picture();
    window_->resize(size);
    QTRY_COMPARE(window_->size(), size);
    ExpectPlacesUnchanged();
    // The resize may not change what the board shows.
    // cppcheck-suppress knownConditionTrueFalse
    QCOMPARE(Picture(), before);
}

void WindowTest::fontIsEightPointsAtTheScreensDpi() {
    const double dpi = window_->screen()->logicalDotsPerInchY();
    if (qEnvironmentVariableIsSet("QT_FONT_DPI")) {
        QCOMPARE(dpi, qEnvironmentVariable("QT_FONT_DPI").toDouble());
    }
    const int expectedPixels = static_cast<int>(std::lround(11 * dpi / 96));
    QCOMPARE(window_->devicePixelRatio(), 1.0);
    QCOMPARE(window_->font().pixelSize(), expectedPixels);
    QCOMPARE(button_->font().pixelSize(), expectedPixels);
    const QLabel* label = Marker(MarkerSide::Lower, 3, 4);
    QVERIFY(label != nullptr);
    QCOMPARE(label->font().pixelSize(), expectedPixels);
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Tahoma"));
    }
    QCOMPARE(window_->size(), QSize(256, 128));
    ExpectPlacesUnchanged();
}

void WindowTest::markersAreNamedForScreenReaders() {
    random_.Load(kAllZero);
    QTest::mouseClick(button_, Qt::LeftButton);
    const auto name = [this](MarkerSide side, int g, int p) {
        return QAccessible::queryAccessibleInterface(Marker(side, g, p))->text(QAccessible::Name);
    };
    QCOMPARE(name(MarkerSide::Upper, 0, 0), QStringLiteral("upper group 1, position 1: crossed"));
    QCOMPARE(name(MarkerSide::Upper, 3, 4), QStringLiteral("upper group 4, position 5: blue"));
    QCOMPARE(name(MarkerSide::Lower, 1, 4), QStringLiteral("lower group 2, position 5: red"));
    QCOMPARE(name(MarkerSide::Lower, 1, 2), QStringLiteral("lower group 2, position 3: green"));
    QCOMPARE(QAccessible::queryAccessibleInterface(button_)->text(QAccessible::Name),
             QStringLiteral("Generuj duel"));
}

namespace {

// Unit1's description under another caption and size, so what OnCreate sees
// is told apart from what FormCreate makes of the window.
constexpr vcl::TFormDescription kProbeDescription = [] {
    vcl::TFormDescription description = kForm1Description;
    description.caption = "Probe";
    description.clientWidth = 300;
    return description;
}();

// A form that records, from inside its OnCreate, what it could see.
class TProbeForm : public vcl::TForm {
public:
    explicit TProbeForm(vcl::TComponent* AOwner);

    static TProbeForm* reference;
    bool referenceWasSet = false;
    std::string captionSeen;
    int widthSeen = 0;
    int creates = 0;
};

TProbeForm* TProbeForm::reference = nullptr;

TProbeForm::TProbeForm(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner, kProbeDescription) {
    OnCreate = [this](const vcl::TObject* Sender) {
        ++creates;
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
    QCOMPARE(vcl::Application().MainForm(), static_cast<vcl::TForm*>(Form1));
}

int main(int argc, char** argv) {
    WindowTest test;
    return RunOnApplication(test, argc, argv);
}

#include "window_test.moc"
