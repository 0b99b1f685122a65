// What a screen reader is told as the window is used: with Qt's accessibility
// switched on (run under a private accessibility bus, a11y_session.py), every
// roll tells each label whose state changed once, and the focused button's
// outcome once, with its words, whether through Qt's events or straight onto
// the accessibility bus; nothing of the reset's intermediate states. The
// draws are scripted.

#include "Unit1.h"
#include "board_picture.h"
#include "duel/duel_roll.h"
#include "roll_scripts.h"
#include "scripted_random.h"
#include "window_board.h"
#include "window_test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>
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

// The AT-SPI description changes that reach the accessibility bus, by the
// path of the object they name, with the value each carries.
class BusListener : public QObject {
    Q_OBJECT

public:
    // Once the platform has connected to the accessibility bus.
    bool Listen() {
        return QDBusConnection(QStringLiteral("a11y"))
            .connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                     QStringLiteral("PropertyChange"), this, SLOT(Received(QDBusMessage)));
    }

    std::vector<std::pair<QString, QString>> descriptions;

private slots:
    void Received(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 4 ||
            arguments[0].toString() != QLatin1String("accessible-description")) {
            return;
        }
        const QVariant value = arguments[3].value<QDBusVariant>().variant();
        descriptions.emplace_back(message.path(), value.typeId() == QMetaType::QString
                                                      ? value.toString()
                                                      : QStringLiteral("(not words)"));
    }
};

constexpr int kMarkersPerSide = static_cast<int>(duel::kMarkersPerSide);
constexpr int kMarkers = 2 * kMarkersPerSide;

// The tests set the language whole, in LC_ALL.
bool ReadsPolish() {
    return qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("pl"));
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
    void eachRollTellsEachChangedMarkerAndTheButtonsOutcomeOnce_data();
    void eachRollTellsEachChangedMarkerAndTheButtonsOutcomeOnce();

private:
    void Roll(const Script& script);

    ScriptedRandom random_{
        [](const std::string& fault) { QTest::qFail(fault.c_str(), __FILE__, __LINE__); }};
    std::optional<duel::ScopedProgramRandom> scopedRandom_;
    std::optional<WindowBoard> board_;
    QWidget* window_ = nullptr;
    BusListener bus_;
};

void AccessibilityTest::initTestCase() {
    scopedRandom_.emplace(random_);
    random_.Load(kAllZero);
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    window_ = WindowBoard::FindWindow();
    QVERIFY(window_ != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // The platform switches accessibility on once it has found the bus. Qt
    // 6.8's QTRY_* macros narrow their timeout to int in the caller's code, a
    // -Wconversion warning here; qWaitFor waits the same 5 s.
    QVERIFY(QTest::qWaitFor([] { return QAccessible::isActive(); }));
    QVERIFY(QTest::qWaitFor([] { return QDBusConnection(QStringLiteral("a11y")).isConnected(); }));
    QVERIFY(bus_.Listen());
    board_.emplace(window_);
    QVERIFY(board_->Button() != nullptr);
}

void AccessibilityTest::Roll(const Script& script) {
    random_.Load(script);
    QTest::mouseClick(board_->Button(), Qt::LeftButton);
    QCoreApplication::processEvents();
}

void AccessibilityTest::eachRollTellsEachChangedMarkerAndTheButtonsOutcomeOnce_data() {
    QTest::addColumn<Script>("from");
    QTest::addColumn<Script>("to");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    QTest::newRow("all zero to mixed")
        << kAllZero << kMixed
        << "Upper 1, 2, 3, 4. Lower both ends, left pair, right pair, both ends."
        << "Góra 1, 2, 3, 4. Dół oba końce, lewa para, prawa para, oba końce.";
    QTest::newRow("mixed to all maximum")
        << kMixed << kAllMaximum
        << "Upper 4, 4, 4, 4. Lower right pair, right pair, right pair, right pair."
        << "Góra 4, 4, 4, 4. Dół prawa para, prawa para, prawa para, prawa para.";
    QTest::newRow("all maximum to all zero")
        << kAllMaximum << kAllZero
        << "Upper 1, 1, 1, 1. Lower both ends, both ends, both ends, both ends."
        << "Góra 1, 1, 1, 1. Dół oba końce, oba końce, oba końce, oba końce.";
    QTest::newRow("the same outcome again")
        << kMixed << kMixed
        << "Upper 1, 2, 3, 4. Lower both ends, left pair, right pair, both ends."
        << "Góra 1, 2, 3, 4. Dół oba końce, lewa para, prawa para, oba końce.";
}

void AccessibilityTest::eachRollTellsEachChangedMarkerAndTheButtonsOutcomeOnce() {
    QFETCH(Script, from);
    QFETCH(Script, to);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    Roll(from);
    const std::string before = board_->Picture();
    std::vector<Told> told;
    // What the first roll sent comes back through the bus a moment later.
    QTest::qWait(200);
    bus_.descriptions.clear();
    const QString held =
        QAccessible::queryAccessibleInterface(board_->Button())->text(QAccessible::Description);
    {
        const Listener listener(window_);
        Roll(to);
        told = listener.told;
    }
    QTest::qWait(200);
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
    std::vector<QString> buttonDescriptions;
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(window_);
    for (const Told& event : told) {
        if (event.type == QAccessible::NameChanged) {
            QVERIFY2(event.index >= 0 && event.index < kMarkers, qPrintable(event.text));
            named.push_back(event.index);
            // What was told is the label's state after the roll.
            QCOMPARE(event.text, form->child(event.index)->text(QAccessible::Name));
            QVERIFY2(event.text.startsWith(SideWords(event.index)), qPrintable(event.text));
        } else {
            QCOMPARE(event.object, static_cast<QObject*>(board_->Button()));
            buttonDescriptions.push_back(event.text);
        }
    }
    const QString buttonPath = QStringLiteral("/org/a11y/atspi/accessible/") +
                               QString::number(QAccessible::uniqueId(
                                   QAccessible::queryAccessibleInterface(board_->Button())));
    for (const auto& [path, words] : bus_.descriptions) {
        QCOMPARE(path, buttonPath);
        buttonDescriptions.push_back(words);
    }
    std::sort(named.begin(), named.end());
    QCOMPARE(named, changed);
    // Every roll is heard, the same outcome again too: its words are told as a
    // description other than the one held before (a screen reader passes over
    // one that did not change), which only unheard space tells apart.
    const QString& words = ReadsPolish() ? polish : english;
    QCOMPARE(buttonDescriptions.size(), std::size_t{1});
    for (const QString& description : buttonDescriptions) {
        QCOMPARE(description.trimmed(), words);
        QVERIFY2(description != held, qPrintable(description));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(window_)->text(QAccessible::Description),
             QString());
}

int main(int argc, char** argv) {
    AccessibilityTest test;
    return RunOnApplication(test, argc, argv);
}

#include "accessibility_test.moc"
