// The language the program speaks follows the locale variables as the C
// library ranks them for messages: LC_ALL over LC_MESSAGES over LANG, an empty
// one counting as unset.

#include "duel/outcome_words.h"
#include "toolkit/components.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace {

using duel::Language;

constexpr std::array<const char*, 3> kVariables{"LC_ALL", "LC_MESSAGES", "LANG"};

// nullptr: the variable is not set.
struct LocaleRow {
    const char* name;
    std::array<const char*, 3> values; // LC_ALL, LC_MESSAGES, LANG
    Language expected;
};

// As a shell would set the row, for a failure's message.
void PrintTo(const LocaleRow& row, std::ostream* out) {
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
        if (row.values[i] != nullptr) {
            *out << kVariables[i] << "='" << row.values[i] << "' ";
        }
    }
}

void Assign(const char* variable, const char* value) {
    if (value == nullptr) {
        unsetenv(variable); // NOLINT(concurrency-mt-unsafe): the test has one thread
    } else {
        setenv(variable, value, 1); // NOLINT(concurrency-mt-unsafe)
    }
}

// Each row sets the three variables and puts back what the run had.
class UserLocaleTest : public ::testing::TestWithParam<LocaleRow> {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            const char* value = std::getenv(kVariables[i]); // NOLINT(concurrency-mt-unsafe)
            saved_[i] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
            Assign(kVariables[i], GetParam().values[i]);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            Assign(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }

private:
    std::array<std::optional<std::string>, 3> saved_;
};

TEST_P(UserLocaleTest, NamesTheLanguageOfMessages) {
    EXPECT_EQ(duel::LanguageOf(vcl::UserLocale()), GetParam().expected)
        << "UserLocale() gave \"" << vcl::UserLocale() << '"';
}

constexpr const char* pl = "pl_PL.UTF-8";
constexpr const char* en = "en_US.UTF-8";

INSTANTIATE_TEST_SUITE_P(
    Variables, UserLocaleTest,
    ::testing::Values(LocaleRow{"LangAlone", {nullptr, nullptr, pl}, Language::Polish},
                      LocaleRow{"CAllOverPolishLang", {"C", nullptr, pl}, Language::English},
                      LocaleRow{"AllOverMessagesAndLang", {en, pl, pl}, Language::English},
                      LocaleRow{"PolishAllOverLang", {pl, nullptr, en}, Language::Polish},
                      LocaleRow{"PolishAllOverCMessages", {pl, "C", nullptr}, Language::Polish},
                      LocaleRow{"MessagesOverLang", {nullptr, pl, en}, Language::Polish},
                      LocaleRow{"CMessagesOverPolishLang", {nullptr, "C", pl}, Language::English},
                      LocaleRow{"EmptyAllIsUnset", {"", nullptr, pl}, Language::Polish},
                      LocaleRow{"EmptyAllAndMessagesAreUnset", {"", "", pl}, Language::Polish},
                      LocaleRow{"EmptyAllThenCMessages", {"", "C", pl}, Language::English},
                      LocaleRow{"CAllOverEmptyMessages", {"C.UTF-8", "", pl}, Language::English},
                      LocaleRow{"EmptyLang", {nullptr, nullptr, ""}, Language::English},
                      LocaleRow{"NoneSet", {nullptr, nullptr, nullptr}, Language::English}),
    [](const ::testing::TestParamInfo<LocaleRow>& row) { return std::string(row.param.name); });

} // namespace
