// The rules of the update check without a window or a connection: the cut of the announced
// version from the reply and its comparison with the running version.

#include "about/AnnouncedVersion.h"
#include "about/VersionParts.h"
#include "tests/support/PadFile.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Runs the steps in order: cut the text from the body, split it into parts, compare the parts with
// the running version. The cut refuses no body: without the element its whole text goes on to the
// split, which is why a plain "2.1.0" still compares as a version.
bool Announces(const std::string& body, const TVersionNumber& running)
{
    return IsAnnouncedVersionNewer(SplitVersionParts(CutAnnouncedVersion(body)), running);
}

} // namespace

TEST(UpdateRules, TheCutOfTheAnnouncedVersion)
{
    // What PadFile puts behind its argument. When the cut finds no closing tag it returns
    // everything to the end of the body, so these lines are part of the expected text and must
    // follow a change to PadFile.
    const std::string tail = "\r\n<Program_Release_Month>06</Program_Release_Month>\r\n</Program_Info>\r\n"
                             "</XML_DIZ_INFO>\r\n";
    // Tag names must match exactly and in order. With the closing tag ahead of the opening one,
    // nothing follows the opening tag and the cut is empty; with a closing tag that lacks its ">",
    // the rest is returned, fragment included. Blanks and line breaks inside the element are kept,
    // so dropping them is left to the later steps.
    const std::pair<std::string, std::string> cases[] = {
        {VersionElement("2.1.0"), "2.1.0"},
        {VersionElement(" \r\n2.1.1\r\n "), " \r\n2.1.1\r\n "},
        {"<Program_Version>3</Program_Version>", "3"},
        {"x<Program_Version>1</Program_Version><Program_Version>2</Program_Version>", "1"},
        // The closing tag missing: the rest after the opening tag.
        {PadFile("<Program_Version>2.1.0"), "2.1.0" + tail},
        // An empty element: the rest after the opening tag, the closing tag included.
        {PadFile("<Program_Version></Program_Version>"), "</Program_Version>" + tail},
        // No opening tag, or one in another case: the whole body.
        {"2.1.0", "2.1.0"},
        {"", ""},
        {"<program_version>2</program_version>", "<program_version>2</program_version>"},
        {"</Program_Version>2<Program_Version>", ""},
        {"<Program_Version>", ""},
        {"<Program_Version", "<Program_Version"},
        {"<Program_Version>a</Program_Version", "a</Program_Version"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE("body \"" + body + "\"");
        EXPECT_EQ(CutAnnouncedVersion(body), expected);
    }
}

// The reply's body against the running version 2.1.0 (any build).
TEST(UpdateRules, TheAnnouncedVersionAgainstTheRunningVersion210)
{
    struct Case {
        const char* What;
        std::string Body;
        bool Available;
    };
    // The bodies that hold no version still have a defined outcome. An empty element yields
    // "</Program_Version>" and what follows, so its first part is no number, counts as 9999 and
    // beats 2. An empty or blank body is not newer. With the closing tag missing, the text behind
    // "2.1.0" must not turn the release into 9999, or the same version would be announced as
    // newer.
    const Case cases[] = {
        {"the same version", VersionElement("2.1.0"), false},
        {"a newer release", VersionElement("2.1.1"), true},
        {"a newer minor without release", VersionElement("2.2"), true},
        {"an older release of an older minor", VersionElement("2.0.9"), false},
        {"a newer major", VersionElement("3.0.0"), true},
        {"an older major with greater parts", VersionElement("1.9.9"), false},
        {"major and minor equal, no release", VersionElement("2.1"), false},
        {"major equal, nothing more", VersionElement("2"), true},
        {"a minor part that is not a number", VersionElement("2.x.0"), true},
        {"blanks and line breaks around a newer one", VersionElement(" \r\n\t 2.1.1 \r\n "), true},
        {"blanks and line breaks around the same one", VersionElement("\r\n  2.1.0\r\n"), false},
        {"a fourth part is ignored", VersionElement("2.1.0.99"), false},
        {"a fourth part beside a newer release", VersionElement("2.1.1.5"), true},
        {"an empty element", VersionElement(""), true},
        {"a body without the element", PadFile("<Program_Description>none</Program_Description>"), true},
        {"a plain body with the same version", "2.1.0", false},
        {"the tag in another case", PadFile("<program_version>2.1.0</program_version>"), true},
        {"no closing tag: the rest after the opening tag", PadFile("<Program_Version>2.1.0"), false},
        {"no closing tag before a newer one", PadFile("<Program_Version>2.1.1"), true},
        {"an empty body", "", false},
        {"only blanks", " \r\n\t", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Both runs must agree, as builds 67 and 0 differ only in the number the comparison has to
        // ignore.
        EXPECT_EQ(Announces(c.Body, {2, 1, 0, 67}), c.Available);
        EXPECT_EQ(Announces(c.Body, {2, 1, 0, 0}), c.Available) << "the build plays no part";
    }
}

TEST(UpdateRules, TheComparisonOfParts)
{
    using Parts = std::vector<std::string>;
    struct Case {
        Parts Announced;
        TVersionNumber Running;
        bool Newer;
    };
    // Parts are compared from the left and the first difference decides. When the announced parts
    // run out after an equal major, the answer is newer: "2" beats 2.9.9. When they run out after
    // an equal minor, it is not: "2.1" does not beat 2.1.9. An empty list is never newer, even
    // against INT32_MIN, so it is not treated as zeros. "x" against 9999 is newer by the same rule
    // as "2" against 2.9.9.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, false},
        {{}, {INT32_MIN, INT32_MIN, INT32_MIN, 0}, false},
        {{"2"}, {2, 9, 9, 0}, true},
        {{"2"}, {3, 0, 0, 0}, false},
        {{"2", "1"}, {2, 1, 9, 0}, false},
        {{"2", "1"}, {2, 0, 9, 0}, true},
        {{"2", "1", "0"}, {2, 1, 0, 0}, false},
        {{"2", "1", "1"}, {2, 1, 0, 0}, true},
        {{"-1", "0", "0"}, {0, 0, 0, 0}, false},
        {{"0", "0", "-1"}, {0, 0, -2, 0}, true},
        // A part that is not a number counts as 9999, the empty part too.
        {{"x"}, {9998, 0, 0, 0}, true},
        {{"x"}, {9999, 0, 0, 0}, true},
        {{"x"}, {10000, 0, 0, 0}, false},
        {{"2", "", "0"}, {2, 9998, 0, 0}, true},
        {{"2", "x", "0"}, {2, 9999, 0, 0}, false},
        {{"2", "1", "x"}, {2, 1, 9999, 0}, false},
        {{"2", "1", "x"}, {2, 1, 9998, 0}, true},
        {{"2", "1", "2147483648"}, {2, 1, 9998, 0}, true},
        {{"2", "1", "2147483647"}, {2, 1, INT32_MAX, 0}, false},
        {{"+3"}, {2, 0, 0, 0}, true},
        // Further parts play no part.
        {{"2", "1", "0", "99"}, {2, 1, 0, 0}, false},
        {{"2", "1", "0", "x", "y"}, {2, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // The brackets make an empty part visible in a failure message: {"2", "", "0"} prints as
        // [2][][0], which plain joining would hide.
        std::string text;
        for (const std::string& part : c.Announced)
            text += "[" + part + "]";
        SCOPED_TRACE("parts " + text + " against " + std::to_string(c.Running.Major) + "."
                     + std::to_string(c.Running.Minor) + "." + std::to_string(c.Running.Release));
        EXPECT_EQ(IsAnnouncedVersionNewer(c.Announced, c.Running), c.Newer);
    }
}
