// The one case rule: for each pair of names, every comparison of names in the platform layer gives
// the same answer (the name functions, path resolution, the folder search's look-up, wildcard
// match and order, the INI layer's section and key look-up and deletion).

#include "platform/FileSys.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include "tests/support/CasePairs.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// In each pair Lower is the spelling put on disk or in the INI text and Upper the one asked for.
// Pairs whose Same is false matter as much as the others, since they catch a comparison that folds
// too much.
class CaseRule : public ::testing::TestWithParam<CasePair> {};

TEST_P(CaseRule, TheNameFunctionsAgree)
{
    const CasePair& c = GetParam();
    EXPECT_EQ(SameName(c.Upper, c.Lower), c.Same);
    EXPECT_EQ(SameName(c.Lower, c.Upper), c.Same);
    EXPECT_EQ(CompareNames(c.Upper, c.Lower) == 0, c.Same);
    // The results must be exact negatives of each other, which is stricter than having opposite
    // signs.
    EXPECT_EQ(CompareNames(c.Upper, c.Lower), -CompareNames(c.Lower, c.Upper));
    EXPECT_EQ(FoldName(c.Upper) == FoldName(c.Lower), c.Same);
    EXPECT_EQ(StartsWithName(c.Upper + "-1.uxx", c.Lower), c.Same);
    EXPECT_EQ(EndsWithName("x" + c.Lower, c.Upper), c.Same);
    // Equal names must hash alike or a hashed look-up would miss them. Nothing is asked of
    // different names, because they may collide.
    if (c.Same) {
        EXPECT_EQ(TNameHash{}(c.Upper), TNameHash{}(c.Lower));
    }
}

TEST_P(CaseRule, PathResolutionAndTheFolderSearchAgree)
{
    const CasePair& c = GetParam();
    GameFixture fx;
    const std::string folder = fx.MakeDir("Game/Dir") + "/";
    fx.Write("Game/Dir/" + c.Lower);
    // The second file is one character longer than the plain name before its extension. It gives
    // the "?" mask something to match and must not turn up in the searches for the plain name.
    fx.Write("Game/Dir/" + c.Lower + "x.uxx");
    // The resolved path has to carry the spelling found on disk, not the one asked for.
    EXPECT_EQ(ResolvePath(folder + c.Upper) == folder + c.Lower, c.Same);
    EXPECT_EQ(FirstNameMatching(folder, c.Upper) == c.Lower, c.Same);
    EXPECT_EQ(FileExists(folder + c.Upper), c.Same);
    EXPECT_EQ(FindFiles(folder + c.Upper, 0).size(), c.Same ? 1u : 0u);
    // Wildcards: "?" stands for one character, the rest must match by the rule.
    EXPECT_EQ(MatchesMask(c.Lower + "x.uxx", c.Upper + "?.uxx"), c.Same);
    const std::vector<TSearchRec> found = FindFiles(folder + c.Upper + "?.uxx", 0);
    EXPECT_EQ(found.size(), c.Same ? 1u : 0u);
    EXPECT_EQ(FindNames(folder + c.Upper + "?.uxx").size(), c.Same ? 1u : 0u);
    EXPECT_EQ(FileExists(folder + c.Upper + "?.uxx"), c.Same);
}

TEST_P(CaseRule, TheFolderSearchOrdersByTheRuleThenByBytes)
{
    const CasePair& c = GetParam();
    GameFixture fx;
    const std::string folder = fx.MakeDir("Game/Dir");
    // The extra names put digits, punctuation and another letter around the pair, so that a wrong
    // ranking of letters against "_" or "~" shows in the order.
    std::vector<std::string> names = {c.Upper, c.Lower, "0", "_", "Zed", "~"};
    for (const std::string& name : names)
        fx.Write("Game/Dir/" + name);
    // CompareNames gives 0 for two spellings of one name, and std::sort leaves such ties in no
    // fixed order. Comparing the bytes settles them, so exactly one listing is correct.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = CompareNames(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<std::string> listed;
    for (const TSearchRec& rec : ReadDirectory(folder))
        listed.push_back(rec.Name);
    EXPECT_EQ(listed, names);
    // Names that are the same stand together.
    const auto upper = std::find(listed.begin(), listed.end(), c.Upper);
    const auto lower = std::find(listed.begin(), listed.end(), c.Lower);
    if (c.Same) {
        EXPECT_EQ(std::abs(upper - lower), 1);
    }
}

TEST_P(CaseRule, TheIniLayerAgrees)
{
    const CasePair& c = GetParam();
    GameFixture fx;
    // The key and the section look-up each get their own file. The extra "other" entry shows that
    // a deletion removes the matching line and leaves its neighbour.
    const std::string keys = fx.Write("Keys.ini", "[Cache]\r\n" + c.Lower + "=v\r\nother=w\r\n");
    const std::string sections = fx.Write("Sections.ini", "[" + c.Lower + "]\r\nk=v\r\n");
    const std::string value = c.Same ? "v" : "none";
    EXPECT_EQ(TIniFile(keys).ReadString("Cache", c.Upper, "none"), value);
    EXPECT_EQ(TIniBatch(keys, "Cache").Section().ReadString(c.Upper, "none"), value);
    EXPECT_EQ(TIniFile(sections).ReadString(c.Upper, "k", "none"), value);
    EXPECT_EQ(TIniFile(sections).ReadSection(c.Upper).size(), c.Same ? 1u : 0u);
    // The whole file text is compared, CRLF endings included. A name that does not match must
    // leave the file exactly as it was.
    const std::string after = c.Same ? "[Cache]\r\nother=w\r\n" : "[Cache]\r\n" + c.Lower + "=v\r\nother=w\r\n";
    // The copy has to be taken before DeleteKey changes Keys.ini, so that both ways of deleting
    // start from the same text.
    const std::string batched = fx.Write("Batched.ini", fx.Read("Keys.ini"));
    TIniFile(keys).DeleteKey("Cache", c.Upper);
    EXPECT_EQ(fx.Read("Keys.ini"), after);
    TIniBatch batch(batched, "Cache");
    batch.DeleteKey(c.Upper);
    // The batch is flushed before the file is read back, as its changes are to be seen on disk.
    batch.Flush();
    EXPECT_EQ(fx.Read("Batched.ini"), after);
}

INSTANTIATE_TEST_SUITE_P(Pairs, CaseRule, ::testing::ValuesIn(CasePairs),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(CaseRuleOrder, LettersRankAsUpperCaseAndZeroMeansTheSameName)
{
    // Sign is the expected order of A against B. Ranking letters as upper case puts "z" (as Z,
    // 0x5A) before "[" (0x5B) and "_" (0x5F), whereas its own lower-case code 0x7A would put it
    // after both.
    struct Case {
        std::string A;
        std::string B;
        int Sign;
    } const cases[] = {
        {"abc", "ABC", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},
        {"Z", "_", -1},
        {"z", "[", -1},
        {"", "", 0},
        {"\xC3\xA9", "z", 1},                    // é after every ASCII letter
        {"\xC3\xA9", "\xC3\x89", 0},             // é, É
        {"\xE9", "\xC3\x89", 0},                 // é in Latin-1, É in UTF-8
        {"\xC3\xA4rger-2", "\xC3\x84rger.", -1}, // "-" before "."
        {"\xE2\x84\xAA", "K", 0},                // the Kelvin sign folds to k
        {"\xCF\x82", "\xCE\xA3", 0},             // final sigma, capital sigma
        {"stra\xC3\x9F"
         "e",
         "STRASSE", 1}, // ß stays one letter, after S
    };
    for (const Case& c : cases) {
        const int got = CompareNames(c.A, c.B);
        // The result is reduced to -1, 0 or 1, since its size is not part of what this table
        // checks.
        EXPECT_EQ((got > 0) - (got < 0), c.Sign) << c.A << " / " << c.B;
        EXPECT_EQ(SameName(c.A, c.B), c.Sign == 0) << c.A << " / " << c.B;
    }
}

TEST(CaseRuleOrder, FoldNameGivesUtf8OfTheFoldedNameInEitherReading)
{
    EXPECT_EQ(FoldName("DM-Test.ROM"), "dm-test.rom");
    EXPECT_EQ(FoldName("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    // A lone \xC9 before "T" is not valid UTF-8, so the name is read as Latin-1; the result is
    // still UTF-8 and equals that of the line above.
    EXPECT_EQ(FoldName("\xC9T\xC9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(FoldName("\xC3\x28"), "\xC3\xA3("); // not UTF-8: read as Latin-1
    // The length is given explicitly because a plain literal would end at the zero byte. Folding
    // must carry on past it.
    EXPECT_EQ(FoldName(std::string("a\0B", 3)), std::string("a\0b", 3));
}

TEST(CaseRuleOrder, PrefixesAndSuffixesFollowTheFoldedNames)
{
    EXPECT_TRUE(StartsWithName("ABCDEF.uxx", "abc"));
    EXPECT_FALSE(StartsWithName("AB", "abc"));
    // The Kelvin sign takes three bytes but folds to the one-byte "k", so prefix lengths cannot be
    // compared in raw bytes. The literal is split because "e" would otherwise be read as another
    // hex digit of the escape.
    EXPECT_TRUE(StartsWithName("\xE2\x84\xAA"
                               "ey.uxx",
                               "key")); // a three-byte letter for a one-byte one
    EXPECT_TRUE(EndsWithName("Map.UXX", ".uxx"));
    EXPECT_TRUE(EndsWithName("\xC3\x89T\xC3\x89", "t\xC3\xA9"));
    EXPECT_FALSE(EndsWithName("uxx", ".uxx"));
    EXPECT_TRUE(StartsWithName("x", ""));
    EXPECT_TRUE(EndsWithName("", ""));
}

} // namespace

namespace {

// The rule read plainly: the folded code points, letters ranked as upper case.
int ModelCompare(const std::string& a, const std::string& b)
{
    // The shift affects order alone, as equality is settled on the folded points first. Folded
    // names hold no ASCII capitals, so two different points cannot end up with one rank.
    const auto rank = [](char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; };
    const std::u32string x = FoldedCodePoints(a);
    const std::u32string y = FoldedCodePoints(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i])
            return rank(x[i]) < rank(y[i]) ? -1 : 1;
    // When one name is the beginning of the other, the shorter one comes first.
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

} // namespace

TEST(CaseRuleOrder, TheFastPathsAgreeWithThePlainReadingOfTheRule)
{
    // Names that share long beginnings and differ anywhere, in case or letter, now and then with
    // a byte or a character that is not ASCII.
    const std::string pieces[] = {
        "a", "A", "z", "Z", "_", "-", ".", "0", "\xC3\xA9", "\xC3\x89", "\xE9", "\xE2\x84\xAA", "k"};
    // The fixed seed makes each run try the same names, so a failure can be repeated. The unsigned
    // arithmetic wraps by design.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, which would make "% 4"
        // cycle; dropping eight bits avoids that.
        return seed >> 8;
    };
    const std::string base = "0A1B2C3D4E5F6071829AbCdEf0123456";
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        // The base has 32 characters, so the shared beginning is 0 to 31 long and can be empty.
        // Both names start from the same text and are then changed separately.
        std::string a = base.substr(0, next() % base.size());
        std::string b = a;
        for (std::string* name : {&a, &b}) {
            for (size_t j = 0; j < name->size(); ++j)
                if (next() % 4 == 0)
                    (*name)[j] = char(std::isupper(static_cast<unsigned char>((*name)[j])) ? std::tolower((*name)[j])
                                                                                           : std::toupper((*name)[j]));
            // Up to three pieces are added to each name. One that receives the lone \xE9 is no
            // longer valid UTF-8, which brings the Latin-1 reading into play.
            const size_t more = next() % 4;
            for (size_t j = 0; j < more; ++j)
                *name += pieces[next() % std::size(pieces)];
        }
        const int model = ModelCompare(a, b);
        const int got = CompareNames(a, b);
        ASSERT_EQ((got > 0) - (got < 0), model) << a << " / " << b;
        ASSERT_EQ(SameName(a, b), model == 0) << a << " / " << b;
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test on the folded text. The added "x" lets b be a true prefix even when both
        // names are equal.
        ASSERT_EQ(StartsWithName(a + "x", b), FoldedCodePoints(a + "x").rfind(FoldedCodePoints(b), 0) == 0)
            << a << " / " << b;
        if (model == 0) {
            ASSERT_EQ(TNameHash{}(a), TNameHash{}(b)) << a << " / " << b;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 20000);
}
