// Of Qt's messages, only the notices the table names stay off stderr, each
// named by its category and its text; whatever else Qt says, even under the
// same category or in the same words under another, goes on.

#include "platform.h"
#include "qt_messages.h"
#include "qt_quirks.h"
#include "qt_start.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct MessageRow {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* category; // nullptr: a plain qWarning, Qt's "default" category
    const char* text;
    // Whether the text must reach the handler that was installed before the filter.
    bool passedOn;
};

// gtest finds this overload by argument-dependent lookup and prints the row with it when a test
// fails. The null category is replaced because streaming a null char pointer is undefined.
void PrintTo(const MessageRow& row, std::ostream* out) {
    *out << (row.category == nullptr ? "default" : row.category) << ": " << row.text;
}

// Global because Qt takes a plain function pointer as its message handler, which can't carry a
// reference to the test.
std::vector<std::string> passedOn;

// Ignores type and context and keeps the bare text, so the tests see only whether a message came
// through and how often.
void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    passedOn.push_back(text.toStdString());
}

// The filter is installed once in a process, on whatever handler was there.
class HarmlessNoticesTest : public ::testing::TestWithParam<MessageRow> {
protected:
    // Record has to be installed first: the filter passes messages on to the handler it finds.
    // Installed afterwards, Record would replace the filter and receive every message, the
    // harmless ones too.
    static void SetUpTestSuite() {
        qInstallMessageHandler(Record);
        vcl::InstallQtMessageFilter(vcl::QtNotices());
    }
    // A null pointer brings back Qt's default handler, so messages from later suites don't end up
    // in Record.
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }
    // The vector outlives each test, so the previous row's text would otherwise be counted in this
    // one.
    void SetUp() override { passedOn.clear(); }
};

// Sent as Qt sends its own: a logging category's warning through QDebug.
TEST_P(HarmlessNoticesTest, OnlyTheKnownNoticeIsDropped) {
    const MessageRow& row = GetParam();
    if (row.category == nullptr) {
        qWarning().noquote() << row.text;
    } else {
        // The category object keeps the pointer to its name, not a copy, which is fine for the
        // literals in the table. qCWarning calls its argument to get a category, and a
        // QLoggingCategory answers that call with itself, so a local object works here.
        const QLoggingCategory category(row.category);
        qCWarning(category).noquote() << row.text;
    }
    const std::vector<std::string> wanted =
        row.passedOn ? std::vector<std::string>{row.text} : std::vector<std::string>{};
    // Comparing whole vectors also catches a message that is delivered twice or altered on its
    // way.
    EXPECT_EQ(passedOn, wanted);
}

constexpr const char* atspi = "qt.accessibility.atspi";
constexpr const char* destroySubscription = R"(Subscription string not handled: "Window:Destroy:")";
constexpr const char* lateKeyAnswer =
    "QSpiApplication::notifyKeyboardListenerCallback with no queued key called";
constexpr const char* busAddressQuestion =
    R"(AtSpiAdaptor::applicationInterface does not implement "GetApplicationBusAddress" "/org/a11y/atspi/accessible/root")";

INSTANTIATE_TEST_SUITE_P(
    Messages, HarmlessNoticesTest,
    ::testing::Values(
        MessageRow{"WindowDestroySubscription", atspi, destroySubscription, false},
        MessageRow{"OtherSubscription", atspi,
                   R"(Subscription string not handled: "Window:Shade:")", true},
        MessageRow{"OtherNoticeOfTheCategory", atspi,
                   "Could not find accessible on path: /org/a11y/atspi/accessible/42", true},
        MessageRow{"SameWordsOtherCategory", "qt.qpa.xcb", destroySubscription, true},
        MessageRow{"SameWordsNoCategory", nullptr, destroySubscription, true},
        MessageRow{"SameWordsWithMore", atspi,
                   R"(Subscription string not handled: "Window:Destroy:" twice)", true},
        MessageRow{"SameWordsInPart", atspi, "Subscription string not handled:", true},
        MessageRow{"ApplicationBusAddressQuestion", atspi, busAddressQuestion, false},
        MessageRow{"AnswerForAKeyAlreadyGoneOn", nullptr, lateKeyAnswer, false},
        MessageRow{"AnswerWordsOtherCategory", atspi, lateKeyAnswer, true},
        MessageRow{"AnswerWordsWithMore", nullptr,
                   "QSpiApplication::notifyKeyboardListenerCallback with no queued key called 2",
                   true},
        MessageRow{
            "OtherUnimplementedQuestion", atspi,
            R"(AtSpiAdaptor::applicationInterface does not implement "GetLocale" "/org/a11y/atspi/accessible/root")",
            true},
        MessageRow{
            "BusAddressQuestionOfAnotherObject", atspi,
            R"(AtSpiAdaptor::applicationInterface does not implement "GetApplicationBusAddress" "/org/a11y/atspi/accessible/7")",
            true}),
    [](const ::testing::TestParamInfo<MessageRow>& row) { return std::string(row.param.name); });

// Some notices are harmless only once the X server has gone, when the program
// tells the broken connection in one line.
struct XFailureRow {
    const char* name;
    const char* text;
    // Handed to the lookup as plain data, so the test needs no X server and breaks no connection.
    bool xConnectionFailed;
    // Whether the table must yield a notice for this text in these circumstances.
    bool harmless;
};

void PrintTo(const XFailureRow& row, std::ostream* out) {
    *out << row.text << (row.xConnectionFailed ? " (X connection failed)" : "");
}

class NoticesAfterXFailureTest : public ::testing::TestWithParam<XFailureRow> {};

TEST_P(NoticesAfterXFailureTest, CountOnlyOnceTheConnectionFailed) {
    const XFailureRow& row = GetParam();
    const vcl::MessageCircumstances now{.x11ConnectionFailed = row.xConnectionFailed};
    EXPECT_EQ(vcl::NoticeTable(vcl::DesktopNotices(), vcl::QtNotices())
                      .Matching("qt.qpa.xcb", QString::fromUtf8(row.text), now) != nullptr,
              row.harmless);
}

constexpr const char* shmFailure = "xcb_shm_create_segment() failed for size 131072";

// The size may be any number, but it must be there and end the text: 131072 and 524288 match,
// while a missing size or "4096 twice" does not. The failed connection alone is not enough either,
// as the BadWindow row shows, and the shm text finds no notice while the connection stands.
INSTANTIATE_TEST_SUITE_P(
    Messages, NoticesAfterXFailureTest,
    ::testing::Values(XFailureRow{"ShmSegmentOnceGone", shmFailure, true, true},
                      XFailureRow{"ShmSegmentOfAnySize",
                                  "xcb_shm_create_segment() failed for size 524288", true, true},
                      XFailureRow{"ShmSegmentWhileConnected", shmFailure, false, false},
                      XFailureRow{"ShmSegmentWithoutSize",
                                  "xcb_shm_create_segment() failed for size ", true, false},
                      XFailureRow{"ShmSegmentWithMore",
                                  "xcb_shm_create_segment() failed for size 4096 twice", true,
                                  false},
                      XFailureRow{"OtherNoticeOnceGone", "QXcbConnection: XCB error: 3 (BadWindow)",
                                  true, false}),
    [](const ::testing::TestParamInfo<XFailureRow>& row) { return std::string(row.param.name); });

// Some notices the program answers itself, by a function of its own, and
// while Qt starts it answers for all Qt says.
struct AnswerRow {
    const char* name;
    QtMsgType type;
    const char* category;
    const char* text;
    bool qtStarting;
    bool matched;
    // Null both where nothing matches and where a notice matches without an answer of its own, so
    // matched has to be a field apart.
    void (*answer)();
};

// Streams the category unchecked, so a row must spell out "default" and not use null as MessageRow
// does.
void PrintTo(const AnswerRow& row, std::ostream* out) {
    *out << row.category << ": " << row.text << (row.qtStarting ? " (while Qt starts)" : "");
}

class AnsweredNoticesTest : public ::testing::TestWithParam<AnswerRow> {};

TEST_P(AnsweredNoticesTest, GoToTheirAnswer) {
    const AnswerRow& row = GetParam();
    const vcl::QtNotice* notice =
        vcl::NoticeTable(vcl::DesktopNotices(), vcl::QtNotices())
            .Matching(row.category, QString::fromUtf8(row.text),
                      {.qtStarting = row.qtStarting, .fatal = row.type == QtFatalMsg});
    ASSERT_EQ(notice != nullptr, row.matched);
    if (notice != nullptr) {
        EXPECT_EQ(notice->answer, row.answer);
    }
}

constexpr const char* keyEventError =
    "QSpiApplication::keyEventError  \"org.freedesktop.DBus.Error.NoReply\"";

INSTANTIATE_TEST_SUITE_P(
    Messages, AnsweredNoticesTest,
    ::testing::Values(
        AnswerRow{"KeyNotTakenInTime", QtWarningMsg, "default", keyEventError, false, true,
                  vcl::CheckKeysReachScreenReaders},
        AnswerRow{"KeyWordsOtherCategory", QtWarningMsg, atspi, keyEventError, false, false,
                  nullptr},
        AnswerRow{"KeyWordsInPart", QtWarningMsg, "default", "QSpiApplication::keyEvent", false,
                  false, nullptr},
        AnswerRow{"PluginComplaintWhileStarting", QtWarningMsg, "qt.qpa.plugin",
                  "Could not find the Qt platform plugin \"wayland\" in \"\"", true, true, nullptr},
        AnswerRow{"PluginComplaintOnceStarted", QtWarningMsg, "qt.qpa.plugin",
                  "Could not find the Qt platform plugin \"wayland\" in \"\"", false, false,
                  nullptr},
        AnswerRow{"NoPlatformWhileStarting", QtFatalMsg, "default",
                  "This application failed to start because no Qt platform plugin could be "
                  "initialized.",
                  true, true, vcl::EndForFailedPlatform},
        AnswerRow{"NoPlatformWhileStartingWithThePluginsFound", QtFatalMsg, "default",
                  "This application failed to start because no Qt platform plugin could be "
                  "initialized.\nAvailable platform plugins are: wayland, xcb.",
                  true, true, vcl::EndForFailedPlatform},
        AnswerRow{"FatalOnceStarted", QtFatalMsg, "default", "ASSERT failure", false, false,
                  nullptr}),
    [](const ::testing::TestParamInfo<AnswerRow>& row) { return std::string(row.param.name); });

} // namespace
