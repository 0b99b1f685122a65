// What a screen reader is told as the window is used: with Qt's accessibility
// switched on (run under a private accessibility bus, a11y_session.py), every
// roll tells each label whose state changed once, and the window's outcome
// once; nothing of the reset's intermediate states. The draws are scripted.

#include "Unit1.h"
#include "board_picture.h"
#include "duel/duel_roll.h"
#include "roll_scripts.h"
#include "scripted_random.h"
#include "window_board.h"
#include "window_test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Script = std::vector<ScriptedDraw>;

// One thing assistive technology was told, read as it was told.
struct Told {
    QAccessible::Event type;
    QObject* object;
    int index; // in the window's children, -1 for anything else
    QString text;
};

std::vector<Told>* recording = nullptr;
QWidget* recordedWindow = nullptr;

void Record(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type != QAccessible::NameChanged && type != QAccessible::DescriptionChanged) {
        return;
    }
    QAccessibleInterface* told = event->accessibleInterface();
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(recordedWindow);
    const int index = told != nullptr && told->parent() == form ? form->indexOfChild(told) : -1;
    const QString text =
        told == nullptr ? QString()
                        : told->text(type == QAccessible::NameChanged ? QAccessible::Name
                                                                      : QAccessible::Description);
    recording->push_back({type, event->object(), index, text});
}

// Everything told while it lives.
class Listener {
public:
    explicit Listener(QWidget* window)
        : previous_(QAccessible::installUpdateHandler(Record)) {
        recording = &told;
        recordedWindow = window;
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() {
        QAccessible::installUpdateHandler(previous_);
        recording = nullptr;
    }

    std::vector<Told> told;

private:
    QAccessible::UpdateHandler previous_;
};

constexpr int kMarkersPerSide = static_cast<int>(duel::kMarkersPerSide);
constexpr int kMarkers = 2 * kMarkersPerSide;

bool ReadsPolish() {
    return qEnvironmentVariable("LANG").startsWith(QLatin1String("pl"));
}

// How the name of the window's child at index begins: upper side first.
QString SideWords(int index) {
    const bool upper = index < kMarkersPerSide;
    if (ReadsPolish()) {
        return upper ? QStringLiteral("górna grupa ") : QStringLiteral("dolna grupa ");
    }
    return upper ? QStringLiteral("upper group ") : QStringLiteral("lower group ");
}

} // namespace

Q_DECLARE_METATYPE(Script)

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachRollTellsEachChangedMarkerAndTheOutcomeOnce_data();
    void eachRollTellsEachChangedMarkerAndTheOutcomeOnce();

private:
    void Roll(const Script& script);

    ScriptedRandom random_{
        [](const std::string& fault) { QTest::qFail(fault.c_str(), __FILE__, __LINE__); }};
    std::optional<duel::ScopedProgramRandom> scopedRandom_;
    std::optional<WindowBoard> board_;
    QWidget* window_ = nullptr;
};

void AccessibilityTest::initTestCase() {
    scopedRandom_.emplace(random_);
    random_.Load(kAllZero);
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    window_ = WindowBoard::FindWindow();
    QVERIFY(window_ != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // The platform switches accessibility on once it has found the bus.
    QTRY_VERIFY(QAccessible::isActive());
    board_.emplace(window_);
    QVERIFY(board_->Button() != nullptr);
}

void AccessibilityTest::Roll(const Script& script) {
    random_.Load(script);
    QTest::mouseClick(board_->Button(), Qt::LeftButton);
    QCoreApplication::processEvents();
}

void AccessibilityTest::eachRollTellsEachChangedMarkerAndTheOutcomeOnce_data() {
    QTest::addColumn<Script>("from");
    QTest::addColumn<Script>("to");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    QTest::newRow("all zero to mixed")
        << kAllZero << kMixed
        << "Upper: 1, 2, 3, 4. Lower: both ends, left pair, right pair, both ends."
        << "Góra: 1, 2, 3, 4. Dół: oba końce, lewa para, prawa para, oba końce.";
    QTest::newRow("mixed to all maximum")
        << kMixed << kAllMaximum
        << "Upper: 4, 4, 4, 4. Lower: right pair, right pair, right pair, right pair."
        << "Góra: 4, 4, 4, 4. Dół: prawa para, prawa para, prawa para, prawa para.";
    QTest::newRow("all maximum to all zero")
        << kAllMaximum << kAllZero
        << "Upper: 1, 1, 1, 1. Lower: both ends, both ends, both ends, both ends."
        << "Góra: 1, 1, 1, 1. Dół: oba końce, oba końce, oba końce, oba końce.";
    QTest::newRow("the same outcome again") << kMixed << kMixed << QString() << QString();
}

void AccessibilityTest::eachRollTellsEachChangedMarkerAndTheOutcomeOnce() {
    QFETCH(Script, from);
    QFETCH(Script, to);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    Roll(from);
    const std::string before = board_->Picture();
    std::vector<Told> told;
    {
        const Listener listener(window_);
        Roll(to);
        told = listener.told;
    }
    const std::string after = board_->Picture();
    QVERIFY2(OutcomeOf(after).find('?') == std::string::npos, after.c_str());

    // The markers in reading order, as the pictures show them.
    std::vector<int> changed;
    int marker = 0;
    for (std::size_t cell = 0; cell < after.size(); ++cell) {
        if (after[cell] == ' ' || after[cell] == '|') {
            continue;
        }
        if (before[cell] != after[cell]) {
            changed.push_back(marker);
        }
        ++marker;
    }
    std::vector<int> named;
    int windowDescriptions = 0;
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(window_);
    for (const Told& event : told) {
        if (event.type == QAccessible::NameChanged) {
            QVERIFY2(event.index >= 0 && event.index < kMarkers, qPrintable(event.text));
            named.push_back(event.index);
            // What was told is the label's state after the roll.
            QCOMPARE(event.text, form->child(event.index)->text(QAccessible::Name));
            QVERIFY2(event.text.startsWith(SideWords(event.index)), qPrintable(event.text));
        } else if (event.object == window_) {
            ++windowDescriptions;
            QCOMPARE(event.text, ReadsPolish() ? polish : english);
        }
    }
    std::sort(named.begin(), named.end());
    QCOMPARE(named, changed);
    QCOMPARE(windowDescriptions, english.isEmpty() ? 0 : 1);
}

int main(int argc, char** argv) {
    AccessibilityTest test;
    return RunOnApplication(test, argc, argv);
}

#include "accessibility_test.moc"
