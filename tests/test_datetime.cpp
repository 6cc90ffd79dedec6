// Date and time texts in a locale whose separators are characters of more than one byte.

#include "folders/ContentList.h"
#include "folders/Sorting.h"
#include "platform/DateTime.h"
#include "tests/support/MadeLocale.h"

#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// ja_JP.UTF-8 writes dates as "%Y年%m月%d日" and times as "%H時%M分%S秒": the separators are
// "年" and "時", three bytes each (two in ja_JP.EUC-JP). The locales are made for the test with
// localedef (Debian package locales), into a folder of their own.
class MultiByteSeparators : public ::testing::Test {
protected:
    // The locales are made once and shared by the tests of this suite; SetUp merely selects one of
    // them.
    static void SetUpTestSuite() { Locales = std::make_unique<TMadeLocales>(JapaneseLocales); }
    static void TearDownTestSuite() { Locales.reset(); }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs and resets the
        // locale.
        if (!Locales->Made())
            GTEST_SKIP() << Locales->Reason;
        Locales->Use();
        if (!std::setlocale(LC_ALL, "ja_JP.UTF-8"))
            GTEST_SKIP() << "the made locale does not load";
    }
    void TearDown() override
    {
        // The locale belongs to the whole process, so it must be put back for the tests that
        // follow.
        std::setlocale(LC_ALL, "C");
        TMadeLocales::StopUsing();
    }

    static inline const std::vector<std::pair<std::string, std::string>> JapaneseLocales = {{"ja_JP", "UTF-8"},
                                                                                            {"ja_JP", "EUC-JP"}};
    static inline std::unique_ptr<TMadeLocales> Locales;
};

// 14 March 2024, 14:05:09 local time.
TDateTime AfternoonInMarch()
{
    return EncodeDateTime({2024, 3, 14, 14, 5, 9, 0});
}

} // namespace

TEST_F(MultiByteSeparators, TheModifiedTextHoldsWholeCharacters)
{
    const std::string text = ModifiedText(AfternoonInMarch());
    // Both slashes become 年 and both colons 時; the other characters of the locale's formats, such
    // as 月, are not used. The second stays 09, so ModifiedText itself does not round to even
    // seconds.
    EXPECT_EQ(text, "03年14年2024 02時05時09 pm");
    // Valid UTF-8 throughout: it reads back to the same bytes.
    EXPECT_EQ(QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString(), text);
}

TEST_F(MultiByteSeparators, TheStatusTimeHoldsWholeCharacters)
{
    EXPECT_EQ(FormatDateTime("mm/dd/yyyy h:nn:ss am/pm", AfternoonInMarch()), "03年14年2024 2時05時09 pm");
}

TEST_F(MultiByteSeparators, ALocaleOfAnotherEncodingGivesTheSameCharacters)
{
    if (!std::setlocale(LC_ALL, "ja_JP.EUC-JP"))
        GTEST_SKIP() << "the made locale ja_JP.EUC-JP does not load";
    // In EUC-JP the character has two bytes, so the three UTF-8 bytes expected here show that the
    // separator is converted and not passed on as it stands.
    EXPECT_EQ(DateSeparator(), "年");
    EXPECT_EQ(ModifiedText(AfternoonInMarch()), "03年14年2024 02時05時09 pm");
}

TEST_F(MultiByteSeparators, TheSortReadsTheModifiedTextBack)
{
    // 14:05:08 is written as 02 with pm and must come back as hour 14. The second date, 2
    // November, would also be valid with day and month exchanged, so a mix-up would change its
    // value.
    const TDateTime earlier = EncodeDateTime({2024, 3, 14, 14, 5, 8, 0});
    const TDateTime later = EncodeDateTime({2024, 11, 2, 9, 30, 0, 0});
    const QString a = QString::fromStdString(ModifiedText(earlier));
    const QString b = QString::fromStdString(ModifiedText(later));
    EXPECT_DOUBLE_EQ(ModifiedTextValue(a), earlier);
    EXPECT_DOUBLE_EQ(ModifiedTextValue(b), later);
}

// ---- The separator of a format, as a plain rule -------------------------------------------------

struct SeparatorCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* Name;
    std::string Format;
    std::string Separator;
};

class FormatSeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(FormatSeparatorTest, IsTheFirstWholeCharacterOutsideAConversion)
{
    // "?" is the fallback, returned when the format has no separator of its own.
    EXPECT_EQ(FormatSeparator(GetParam().Format, "?"), GetParam().Separator);
}

// Short forms count as what they stand for: %D gives "/" and %T gives ":". Blanks are passed over,
// so "%d %m.%Y" gives ".". A lead byte without its full character, as in E5 B9 at the end, yields
// that one byte alone.
INSTANTIATE_TEST_SUITE_P(
    DateTime, FormatSeparatorTest,
    ::testing::Values(SeparatorCase{"CDate", "%m/%d/%y", "/"}, SeparatorCase{"CTime", "%H:%M:%S", ":"},
                      SeparatorCase{"GermanDate", "%d.%m.%Y", "."}, SeparatorCase{"ShortForms", "%D", "/"},
                      SeparatorCase{"TimeShortForm", "%T", ":"}, SeparatorCase{"TwelveHours", "%r", ":"},
                      SeparatorCase{"FlagsAndModifiers", "%-d%Ey-%m", "-"},
                      SeparatorCase{"BlanksPassedOver", "%d %m.%Y", "."},
                      SeparatorCase{"ThreeBytes", "%Y年%m月%d日", "年"},
                      SeparatorCase{"TimeInJapanese", "%H時%M分%S秒", "時"},
                      SeparatorCase{"TwoBytes", "%d\xc2\xb7%m", "\xc2\xb7"},
                      SeparatorCase{"FourBytes", "%d\xf0\x9f\x95\x90%m", "\xf0\x9f\x95\x90"},
                      SeparatorCase{"NotUtf8", "%d\xe5%m", "\xe5"}, SeparatorCase{"CutShort", "%d\xe5\xb9", "\xe5"},
                      SeparatorCase{"None", "%d%m%Y", "?"}, SeparatorCase{"Empty", "", "?"}),
    [](const ::testing::TestParamInfo<SeparatorCase>& param) { return std::string(param.param.Name); });
