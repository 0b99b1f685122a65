// Of Qt's messages, only the notices known to be harmless stay off stderr,
// each named by its category and exact text; whatever else Qt says, even under
// the same category or in the same words under another, goes on.

#include "harmless_notices.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct MessageRow {
    const char* name;
    const char* category; // nullptr: a plain qWarning, Qt's "default" category
    const char* text;
    bool passedOn;
};

void PrintTo(const MessageRow& row, std::ostream* out) {
    *out << (row.category == nullptr ? "default" : row.category) << ": " << row.text;
}

std::vector<std::string> passedOn;

void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    passedOn.push_back(text.toStdString());
}

class HarmlessNoticesTest : public ::testing::TestWithParam<MessageRow> {
protected:
    void SetUp() override {
        passedOn.clear();
        vcl::PassOnAllButHarmlessNotices(Record);
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }
};

// Sent as Qt sends its own: a logging category's warning through QDebug.
TEST_P(HarmlessNoticesTest, OnlyTheKnownNoticeIsDropped) {
    const MessageRow& row = GetParam();
    if (row.category == nullptr) {
        qWarning().noquote() << row.text;
    } else {
        const QLoggingCategory category(row.category);
        qCWarning(category).noquote() << row.text;
    }
    const std::vector<std::string> wanted =
        row.passedOn ? std::vector<std::string>{row.text} : std::vector<std::string>{};
    EXPECT_EQ(passedOn, wanted);
}

constexpr const char* atspi = "qt.accessibility.atspi";
constexpr const char* destroySubscription = R"(Subscription string not handled: "Window:Destroy:")";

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
        MessageRow{"SameWordsInPart", atspi, "Subscription string not handled:", true}),
    [](const ::testing::TestParamInfo<MessageRow>& row) { return std::string(row.param.name); });

} // namespace
