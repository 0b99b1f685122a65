// The window used hard: a hundred thousand clicks, a held key, clicks piling
// up while a roll is being drawn. The board must be legal after every one and
// memory must not grow.

#include "Unit1.h"
#include "board_picture.h"
#include "duel/random_source.h"
#include "roll_scripts.h"
#include "scripted_random.h"
#include "window_board.h"
#include "window_test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kSoakClicks = 100'000;
// The two readings are 99,000 clicks apart, so a leak of 16 bytes a click would add about 1547 KiB
// and fail the test, while a few pages of allocator noise pass.
constexpr long kMemoryNoiseKiB = 1024;

// The second number in statm is the resident set in pages, so the page size turns it into KiB: 300
// pages of 4096 bytes give 1200 KiB.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// An all-zero roll takes eight draws, so a script for 51 rolls holds 408 of them.
std::vector<ScriptedDraw> AllZeroRolls(int rolls) {
    std::vector<ScriptedDraw> script;
    for (int roll = 0; roll < rolls; ++roll) {
        script.insert(script.end(), kAllZero.begin(), kAllZero.end());
    }
    return script;
}

// Every upper group crosses its last marker, every lower group its right pair.
std::vector<ScriptedDraw> AllMaximumRoll() {
    // The second number of each draw is one below the first, the top of a zero-based range. A
    // lower group takes two draws here, so this roll needs 12 where an all-zero one needs 8.
    std::vector<ScriptedDraw> script;
    script.reserve(12);
    for (int g = 0; g < 4; ++g) {
        script.push_back({4, 3});
    }
    for (int g = 0; g < 4; ++g) {
        script.push_back({2000, 1999});
        script.push_back({2, 1});
    }
    return script;
}

// Queues a click without delivering it, unlike QTest::mouseClick, which returns after the button
// has handled it. The button sees the press and release once events are processed.
void PostClick(QPushButton* button) {
    const QPointF centre = button->rect().center();
    const QPointF global = button->mapToGlobal(centre);
    // Posted events belong to Qt once posted.
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // The release completes the click. The buttons argument is the state after the event, hence
    // NoButton here and LeftButton for the press.
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hundredThousandClicksStayLegalAndKeepMemory();
    void holdingSpaceRollsOnceOnRelease();
    void holdingEnterRollsOnEveryRepeat();
    void clicksArrivingDuringARollWaitForIt();

private:
    std::string Outcome() const { return OutcomeOf(board_->Picture()); }

    // Empty until initTestCase, because a WindowBoard looks its markers up in an existing window
    // as it is constructed.
    std::optional<WindowBoard> board_;
    QPushButton* button_ = nullptr;
};

// Sets up the one form that the tests below share. FindWindow accepts only a visible window, so
// Show must come before it, and the board is attached once the window is active.
void SoakTest::initTestCase() {
    vcl::Application().CreateForm(Form1);
    Form1->Show();
    QWidget* window = WindowBoard::FindWindow();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window));
    board_.emplace(window);
    button_ = board_->Button();
    QVERIFY(button_ != nullptr);
}

void SoakTest::hundredThousandClicksStayLegalAndKeepMemory() {
    long afterWarmUp = 0;
    for (int click = 1; click <= kSoakClicks; ++click) {
        // This test installs no scripted source, so the outcomes are not known in advance and only
        // their legality can be checked.
        QTest::mouseClick(button_, Qt::LeftButton);
        QCoreApplication::processEvents();
        const std::string picture = board_->Picture();
        if (OutcomeOf(picture).find('?') != std::string::npos) {
            QFAIL(qPrintable(QStringLiteral("click %1 left an illegal board: %2")
                                 .arg(click)
                                 .arg(QString::fromStdString(picture))));
        }
        // The baseline is taken after 1000 clicks, so that caches and buffers filled by the first
        // rolls do not count as growth.
        if (click == 1000) {
            afterWarmUp = ResidentKiB();
        }
    }
    const long atEnd = ResidentKiB();
    qInfo("resident memory: %ld KiB after 1000 clicks, %ld KiB after %d", afterWarmUp, atEnd,
          kSoakClicks);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so resident memory
    // grows regardless; there LeakSanitizer checks for leaks instead.
    QSKIP("resident memory is not comparable under AddressSanitizer");
#endif
    QVERIFY2(atEnd <= afterWarmUp + kMemoryNoiseKiB, "memory grew over the clicks");
}

void SoakTest::holdingSpaceRollsOnceOnRelease() {
    ScriptedRandom random(AllZeroRolls(1), [](const std::string& fault) {
        QTest::qFail(fault.c_str(), __FILE__, __LINE__);
    });
    // Declared after the source it refers to, so it is destroyed first.
    const duel::ScopedProgramRandom scoped(random);
    QTest::sendKeyEvent(QTest::KeyAction::Press, button_, Qt::Key_Space, ' ', Qt::NoModifier);
    for (int repeat = 0; repeat < 30; ++repeat) {
        // The last argument marks the event as an auto-repeat. A Qt button acts on Space only for
        // events that are not repeats, so none of these 30 pairs may roll, though each contains a
        // release.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(button_, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                          true);
        QApplication::sendEvent(button_, &release);
        QCOMPARE(random.Reseeds(), 0);
    }
    QTest::sendKeyEvent(QTest::KeyAction::Release, button_, Qt::Key_Space, ' ', Qt::NoModifier);
    QCOMPARE(random.Reseeds(), 1);
    QCOMPARE(Outcome(), std::string("0000/OOOO"));
}

// Every press of a held Enter, the first and each repeat, draws a complete new
// outcome: the board goes from all maximum to all zero and stays legal.
void SoakTest::holdingEnterRollsOnEveryRepeat() {
    constexpr int repeats = 30;
    std::vector<ScriptedDraw> script = AllMaximumRoll();
    // One roll for the first press of Enter and one for each repeat, 31 in all.
    const std::vector<ScriptedDraw> zeros = AllZeroRolls(1 + repeats);
    script.insert(script.end(), zeros.begin(), zeros.end());
    ScriptedRandom random(
        script, [](const std::string& fault) { QTest::qFail(fault.c_str(), __FILE__, __LINE__); });
    const duel::ScopedProgramRandom scoped(random);
    // Starts from all maximum, so that the first Enter has a visible change to make. This roll is
    // reseed number one.
    QTest::keyClick(button_, Qt::Key_Space);
    QCOMPARE(Outcome(), std::string("3333/RRRR"));

    QTest::sendKeyEvent(QTest::KeyAction::Press, button_, Qt::Key_Return, '\r', Qt::NoModifier);
    QCOMPARE(random.Reseeds(), 2);
    QCOMPARE(Outcome(), std::string("0000/OOOO"));
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        true);
        QApplication::sendEvent(button_, &press);
        QCoreApplication::processEvents();
        // The outcome stays all zero from one repeat to the next, so the reseed count is what
        // shows that each repeat really rolled.
        QCOMPARE(random.Reseeds(), 2 + repeat);
        QVERIFY2(Outcome() == "0000/OOOO", board_->Picture().c_str());
    }
    QTest::sendKeyEvent(QTest::KeyAction::Release, button_, Qt::Key_Return, '\r', Qt::NoModifier);
    QCOMPARE(random.Reseeds(), 2 + repeats);
    // The whole script is used up: 12 draws for the first roll and 31 times 8 for the rest, 260
    // together.
    QCOMPARE(random.Draws(), script.size());
}

void SoakTest::clicksArrivingDuringARollWaitForIt() {
    constexpr int queued = 50;
    ScriptedRandom random(AllZeroRolls(1 + queued), [](const std::string& fault) {
        QTest::qFail(fault.c_str(), __FILE__, __LINE__);
    });
    const duel::ScopedProgramRandom scoped(random);
    for (int click = 0; click < queued; ++click) {
        PostClick(button_);
    }

    // Calls the handler directly while 50 clicks wait in the queue. If drawing a roll processed
    // events, those clicks would roll inside it and the draw count would pass the eight of a
    // single roll.
    Form1->Button1Click(Form1);
    QCOMPARE(random.Draws(), std::size_t{8});
    QCOMPARE(Outcome(), std::string("0000/OOOO"));

    // Now the queue is emptied, and each waiting click rolls once: 1 + 50 = 51 reseeds.
    QCoreApplication::processEvents();
    QCOMPARE(random.Reseeds(), 1 + queued);
    QCOMPARE(Outcome(), std::string("0000/OOOO"));
}

int main(int argc, char** argv) {
    SoakTest test;
    return RunOnApplication(test, argc, argv);
}

#include "soak_test.moc"
