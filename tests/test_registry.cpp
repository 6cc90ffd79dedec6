/*
 * Checks TRegistry, which keeps registry keys and values as REGEDIT4 text in a single file. A
 * typical test arranges that file through GameFixture, opens a key, reads or writes values, and
 * compares the file's exact text, so spelling, order and line endings all count. The fixture comes
 * first in each test because the registry path lies in its folder. Later tests put fifos, links,
 * folders and oversized files in the file's place, and run the opens that might hang in a child
 * process. Failures show in two ways: an open that returns false, or an error whose message
 * ErrorOf hands back.
 */
#include "platform/Registry.h"
#include "platform/Text.h"
#include "tests/support/Child.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Written without a root: TRegistry supplies it, and a default-constructed one uses
// HKEY_LOCAL_MACHINE, as the section line in Head shows.
const std::string Key = "SOFTWARE\\Orvandel\\GDQuarnel";
const std::string Head = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n";

// Gives two lowercase hex digits, high half first. The cast to unsigned matters where char is
// signed: byte 250 would be negative there and index outside the table, while as unsigned it gives
// 250 >> 4 = 15 and 250 & 15 = 10, so "fa".
std::string TRegFileHex(char b)
{
    static const char digits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(b);
    return {digits[byte >> 4], digits[byte & 15]};
}

// Tells a replaced file from one written in place: a rename brings a new inode, a write in place
// keeps it. If stat fails, the zeroed struct makes the result 0.
ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}
} // namespace

TEST(Registry, FileLiesUnderXdgConfigHome)
{
    GameFixture fx;
    EXPECT_EQ(RegistryFilePath(), fx.RegistryPath());
    // Copied into a string before the variable is unset, because the pointer from getenv need not
    // stay valid after that.
    const std::string saved = ::getenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryFilePath(), std::string(::getenv("HOME")) + "/.config/GDQuarnel/registry.reg");
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(Registry, MissingFileOpensNothingAndWritesNothing)
{
    GameFixture fx;
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(Key));
    // The second argument says whether a missing key may be created; with false the open fails and
    // must not leave a file behind.
    EXPECT_FALSE(reg.OpenKey(Key, false));
    EXPECT_FALSE(fx.Exists("config/GDQuarnel/registry.reg"));
}

TEST(Registry, CreatingAKeyMakesTheFileAndItsParentsExist)
{
    GameFixture fx;
    // Takes away the folder as well, so the open has to make the parents and not just the file.
    fs::remove_all(fx.Root + "config");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key + "\\GD", true));
    // The section line is on disk right after the open, before a value is written.
    EXPECT_EQ(fx.ReadRegistry(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\GD]\n");
    TRegistry other;
    // No section line names this key; it exists because a longer section lies below it, and the
    // case of the names does not matter.
    EXPECT_TRUE(other.OpenKeyReadOnly("software\\orvandel"));
    EXPECT_TRUE(other.OpenKeyReadOnly(Key));
    // "G" is the start of "GD" as text, but not a whole path component, so it is no key.
    EXPECT_FALSE(other.OpenKeyReadOnly(Key + "\\G"));
}

TEST(Registry, DwordAndStringValuesRoundTripIgnoringCase)
{
    GameFixture fx;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteInteger("FirstRun", 1);
    // Stored as its 32-bit two's complement pattern, fffffffe, and read back below as -2.
    reg.WriteInteger("Big", -2);
    reg.WriteBool("Flag", true);
    reg.WriteString("Path", "/games/\"GD\"\\x");
    // The empty name stands for the key's default value, which the file writes as @ without
    // quotes.
    reg.WriteString("", "default");
    reg.WriteInteger("FIRSTRUN", 0); // the same value, whatever the case
    reg.CloseKey();
    // The second write to FirstRun changes the data but keeps the line's place and its first
    // spelling. In the path, each quote and each backslash gets a backslash before it.
    EXPECT_EQ(fx.ReadRegistry(), Head
                                     + "\"FirstRun\"=dword:00000000\n\"Big\"=dword:fffffffe\n\"Flag\"=dword:00000001\n"
                                       "\"Path\"=\"/games/\\\"GD\\\"\\\\x\"\n@=\"default\"\n");

    TRegistry read;
    ASSERT_TRUE(read.OpenKeyReadOnly("SOFTWARE\\ORVANDEL\\gdquarnel"));
    EXPECT_TRUE(read.ValueExists("firstrun"));
    EXPECT_EQ(read.ReadInteger("FirstRun"), 0);
    EXPECT_EQ(read.ReadInteger("big"), -2);
    EXPECT_TRUE(read.ReadBool("Flag"));
    EXPECT_EQ(read.ReadString("Path"), "/games/\"GD\"\\x");
    EXPECT_EQ(read.ReadString(""), "default");
    // A missing string reads as empty without an error, so ValueExists or GetDataType is needed to
    // tell it from a stored empty string.
    EXPECT_EQ(read.ReadString("Missing"), "");
    EXPECT_EQ(read.GetDataType("Path"), TRegDataType::rdString);
    EXPECT_EQ(read.GetDataType("Big"), TRegDataType::rdInteger);
    EXPECT_EQ(read.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_FALSE(read.ValueExists("Missing"));
}

TEST(Registry, TheTwoRootsAreApart)
{
    GameFixture fx;
    TRegistry classes(TRootKey::HKEY_CLASSES_ROOT);
    ASSERT_TRUE(classes.OpenKey("Grimmerdeep.Map\\Shell\\open\\command", true));
    classes.WriteString("", "/g/System/Game.bin %1");
    TRegistry machine(TRootKey::HKEY_LOCAL_MACHINE);
    // The key was created under the other root in the same file, so the lookup must compare the
    // root as well as the path.
    EXPECT_FALSE(machine.OpenKeyReadOnly("Grimmerdeep.Map"));
    TRegistry again(TRootKey::HKEY_CLASSES_ROOT);
    ASSERT_TRUE(again.OpenKeyReadOnly("grimmerdeep.map\\shell\\open\\command"));
    EXPECT_EQ(again.ReadString(""), "/g/System/Game.bin %1");
}

TEST(Registry, WrongTypeNamesTheValue)
{
    GameFixture fx;
    // "Bad" has the dword prefix but no hex digits after it. It still counts as an existing value,
    // yet reading it as a number or a string must not yield made-up data.
    fx.WriteRegistry(Head + "\"Text\"=\"yes\"\n\"Number\"=dword:00000001\n\"Bad\"=dword:xyz\n\"Blob\"=hex:01,02\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Key));
    EXPECT_EQ(ErrorOf([&] { reg.ReadBool("Text"); }), "Invalid data type for 'Text'");
    // The message repeats the name as the caller spelled it, not as the file does.
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("text"); }), "Invalid data type for 'text'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Bad"); }), "Invalid data type for 'Bad'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("Blob"); }), "Invalid data type for 'Blob'");
    EXPECT_TRUE(reg.ValueExists("Bad"));
    EXPECT_EQ(reg.GetDataType("Blob"), TRegDataType::rdBinary);
}

TEST(Registry, HexStringsAndContinuationLinesAreRead)
{
    GameFixture fx;
    // "ab" as REG_EXPAND_SZ over two lines, "hi" as REG_SZ in hex.
    fx.WriteRegistry(Head + "\"Expand\"=hex(2):61,\\\n  62,00\n\"Plain\"=hex(1):68,69,00\n\"After\"=dword:00000002\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Key));
    // The backslash joins the two lines into 61,62,00; the closing zero byte ends the string and
    // is not part of it.
    EXPECT_EQ(reg.ReadString("Expand"), "ab");
    EXPECT_EQ(reg.GetDataType("Expand"), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.ReadString("Plain"), "hi");
    // Shows that the continuation took in one line only and that the values after it are still
    // found.
    EXPECT_EQ(reg.ReadInteger("After"), 2);
}

TEST(Registry, ALineBreakInAStringCannotMakeALineOfItsOwn)
{
    GameFixture fx;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    // Written raw, the part after the line break would be a value line of its own. It has to stay
    // inside the string's quotes, so FirstRun must not appear as a value.
    reg.WriteString("Text", "one\n\"FirstRun\"=dword:00000001");
    EXPECT_FALSE(reg.ValueExists("FirstRun"));
    EXPECT_EQ(reg.ReadString("Text"), "one\n\"FirstRun\"=dword:00000001");
}

TEST(Registry, LinesItCannotReadAreKeptWhenItWrites)
{
    GameFixture fx;
    // Mixes readable lines with a comment, lines without a valid form, a deletion section and an
    // unclosed header, all with \r\n and no break after the last line. A write may touch just the
    // line it is for.
    const std::string before = "REGEDIT4\r\n"
                               "; a note by hand\r\n"
                               "\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\r\n"
                               "garbage without equals\r\n"
                               "\"FirstRun\"=dword:00000001\r\n"
                               "\"Broken=\"unterminated\r\n"
                               "\r\n"
                               "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
                               "\"Elsewhere\"=dword:00000005\r\n"
                               "[unclosed\r\n"
                               "\"Tail\"=\"no newline at the end\"";
    fx.WriteRegistry(before);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_FALSE(reg.ValueExists("Elsewhere")); // below a deletion line, not in the key
    reg.WriteInteger("FirstRun", 0);
    // A new value goes below the last line of its section that is not blank, here under "Broken",
    // and so stays above the blank line that separates the sections. It takes over the file's
    // \r\n.
    reg.WriteInteger("AutoUpdateCheck", 1);
    EXPECT_EQ(fx.ReadRegistry(), "REGEDIT4\r\n"
                                 "; a note by hand\r\n"
                                 "\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\r\n"
                                 "garbage without equals\r\n"
                                 "\"FirstRun\"=dword:00000000\r\n"
                                 "\"Broken=\"unterminated\r\n"
                                 "\"AutoUpdateCheck\"=dword:00000001\r\n"
                                 "\r\n"
                                 "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
                                 "\"Elsewhere\"=dword:00000005\r\n"
                                 "[unclosed\r\n"
                                 "\"Tail\"=\"no newline at the end\"");
    // A new key goes to the end; the last line gets its line break.
    TRegistry sub;
    ASSERT_TRUE(sub.OpenKey(Key + "\\GD", true));
    sub.WriteBool("DoUCCExportCache", true);
    // The break given to the old last line is a bare \n, while the separating blank line and the
    // new lines use \r\n as the rest of the file does.
    EXPECT_TRUE(EndsWith(fx.ReadRegistry(), "\"Tail\"=\"no newline at the end\"\n\r\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\GD]\r\n"
                                            "\"DoUCCExportCache\"=dword:00000001\r\n"));
}

TEST(Registry, TheLastOfTwinLinesCountsAndIsTheOneReplaced)
{
    GameFixture fx;
    // The same key appears as two sections in different case with another key between them. The
    // later value 3 wins over 1, and the 9 belongs to the other key.
    fx.WriteRegistry(Head
                     + "\"FirstRun\"=dword:00000001\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"FirstRun\"=dword:00000009\n\n"
                       "[HKEY_LOCAL_MACHINE\\software\\orvandel\\gdquarnel]\n\"firstrun\"=dword:00000003\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.ReadInteger("FirstRun"), 3);
    reg.WriteInteger("FirstRun", 0);
    // Only the line that was read changes, and it keeps its own lowercase name; the earlier twin
    // stays at 1.
    EXPECT_EQ(fx.ReadRegistry(),
              Head
                  + "\"FirstRun\"=dword:00000001\n\n[HKEY_LOCAL_MACHINE\\Other]\n"
                    "\"FirstRun\"=dword:00000009\n\n"
                    "[HKEY_LOCAL_MACHINE\\software\\orvandel\\gdquarnel]\n\"firstrun\"=dword:00000000\n");
}

TEST(Registry, ReadOnlyOpensNeverWrite)
{
    GameFixture fx;
    fx.WriteRegistry(Head + "\"FirstRun\"=dword:00000001\n");
    // Compared at the end, since a rewrite with the same text would leave the contents equal and
    // show only in the inode.
    const ino_t inode = InodeOf(fx.RegistryPath());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(Key));
    EXPECT_EQ(reg.ReadInteger("FirstRun"), 1);
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("FirstRun", 0); }), "Failed to set data for 'FirstRun'");
    // A missing subkey is not created by a read-only open, which the unchanged file below
    // confirms.
    EXPECT_FALSE(reg.OpenKeyReadOnly(Key + "\\GD"));
    reg.CloseKey();
    EXPECT_EQ(fx.ReadRegistry(), Head + "\"FirstRun\"=dword:00000001\n");
    EXPECT_EQ(InodeOf(fx.RegistryPath()), inode);
}

TEST(Registry, AFullAccessOpenFailsWhenTheFileCannotBeWritten)
{
    GameFixture fx;
    // The folder of the registry file is a file: nothing can be written there.
    fs::remove_all(fx.Root + "config/GDQuarnel");
    fx.Write("config/GDQuarnel", "not a folder");
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(Key, true));
    EXPECT_FALSE(reg.OpenKeyReadOnly(Key));
    EXPECT_EQ(fx.Read("config/GDQuarnel"), "not a folder");
}

TEST(Registry, AReadOnlyFileIsNotOpenedForWriting)
{
    GameFixture fx;
    fx.WriteRegistry(Head);
    ::chmod(fx.RegistryPath().c_str(), 0444);
    TRegistry reg;
    // Replacing a file by rename needs write permission on its folder, not on the file, so it
    // could succeed here. The refusal therefore has to come from looking at the file's own
    // permission.
    EXPECT_FALSE(reg.OpenKey(Key, true));
    EXPECT_TRUE(reg.OpenKeyReadOnly(Key));
}

TEST(Registry, AnUnreadableFileIsNeitherReadNorReplaced)
{
    GameFixture fx;
    // A folder in place of the file: it exists, but cannot be read as text.
    fx.MakeDir("config/GDQuarnel/registry.reg");
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(Key));
    EXPECT_FALSE(reg.OpenKey(Key, true));
    EXPECT_TRUE(fs::is_directory(fx.RegistryPath()));
}

TEST(Registry, WritesReplaceTheWholeFileAtOnce)
{
    GameFixture fx;
    fx.WriteRegistry(Head + "\"FirstRun\"=dword:00000001\n");
    ::chmod(fx.RegistryPath().c_str(), 0640);
    // The replacement is made while the old file still exists, so the two cannot share an inode
    // number and the comparison below is reliable.
    const ino_t inode = InodeOf(fx.RegistryPath());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    reg.WriteInteger("FirstRun", 0);
    // A new file took the old one's place by a rename, with the old one's permission bits, and no
    // temporary file is left beside it.
    EXPECT_NE(InodeOf(fx.RegistryPath()), inode);
    struct stat st {};
    ::stat(fx.RegistryPath().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderNames(fx.Root + "config/GDQuarnel"), std::vector<std::string>{"registry.reg"});
}

TEST(Registry, ALinkedFileStaysALink)
{
    GameFixture fx;
    const std::string target = fx.Write("elsewhere/settings.reg", Head);
    fx.MakeDir("config/GDQuarnel");
    fs::create_symlink(target, fx.RegistryPath());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    reg.WriteInteger("FirstRun", 0);
    // A rename onto the registry path itself would put a plain file where the link was and leave
    // the target stale, so the write has to go to the file that the link leads to.
    EXPECT_TRUE(fs::is_symlink(fx.RegistryPath()));
    EXPECT_EQ(fx.Read("elsewhere/settings.reg"), Head + "\"FirstRun\"=dword:00000000\n");
}

// ---- Files that are not what they seem, large files, a second writer

namespace {

// Runs the opens of the settings key in a child, with a bound on its time and its memory, so that
// a read that blocked or never ended is seen as such. Gives a mask of the opens that succeeded
// (1 read-only, 2 full access), or nullopt.
std::optional<int> OpensInAChild()
{
    return RunInChild([] {
#ifndef __SANITIZE_ADDRESS__
        // A read that never ends runs out of memory here rather than on the machine. (The address
        // sanitizer reserves more address space than this for itself: there the bound is left out.)
        const rlimit memory{rlim_t(1) << 30, rlim_t(1) << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        int opened = 0;
        TRegistry reg;
        // Both opens use the same object, the harmless one first; the full access open may create
        // the key and so change the file.
        opened |= reg.OpenKeyReadOnly(Key) ? 1 : 0;
        opened |= reg.OpenKey(Key, true) ? 2 : 0;
        return opened;
    });
}

} // namespace

TEST(Registry, AFifoInTheFilesPlaceIsAFileThatCannotBeReadAndNothingBlocks)
{
    GameFixture fx;
    fx.MakeDir("config/GDQuarnel");
    ASSERT_EQ(::mkfifo(fx.RegistryPath().c_str(), 0644), 0);
    // Zero means that the child came back and both opens failed. A child that hung gives nullopt,
    // which does not equal 0, so it fails the test too.
    EXPECT_EQ(OpensInAChild(), 0);
    struct stat st {};
    // Looks at the entry itself to see that the fifo was neither removed nor replaced by a new
    // registry file.
    ASSERT_EQ(::lstat(fx.RegistryPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(Registry, AFileLinkedToDevZeroIsNotReadAndNothingRunsOutOfMemory)
{
    GameFixture fx;
    fx.MakeDir("config/GDQuarnel");
    // The device reports no useful size, so a check of the size before reading would not stop the
    // read. Unlike the fifo, which stands in the file's place itself, this is a link, and the
    // expected mask differs.
    ASSERT_EQ(::symlink("/dev/zero", fx.RegistryPath().c_str()), 0);
    // Read-only: the key cannot be opened; full access opens, and its writes would fail.
    EXPECT_EQ(OpensInAChild(), 2);
}

TEST(Registry, AFileOverTheBoundIsRefusedNamingTheFileAndTheBound)
{
    GameFixture fx;
    fx.WriteRegistry(Head + "\"FirstRun\"=dword:00000000\n");
    // Extends the file with a hole to 67108865 bytes, one more than 64 MiB, without writing that
    // much data. The key at the start stays valid, so only the size can cause the refusal.
    ASSERT_EQ(::truncate(fx.RegistryPath().c_str(), (off_t(64) << 20) + 1), 0);
    const std::string expected = "Could not read " + fx.RegistryPath() + ". The file is larger than 64 MiB.";
    TRegistry reg;
    // An oversized file raises an error where other unreadable files just make the open return
    // false, so the user learns which file is at fault.
    EXPECT_EQ(ErrorOf([&] { reg.OpenKeyReadOnly(Key); }), expected);
    EXPECT_EQ(ErrorOf([&] { reg.OpenKey(Key, true); }), expected);
    struct stat st {};
    ASSERT_EQ(::stat(fx.RegistryPath().c_str(), &st), 0);
    // The size is unchanged, so the refused full access open did not replace the file with a short
    // one.
    EXPECT_EQ(st.st_size, (off_t(64) << 20) + 1);
}

struct BrokenLinkCase {
    const char* Name;
    std::function<void(GameFixture&)> Arrange;
};

// In each row the registry path is a link that cannot lead to a writable file. The parent folder
// is made first, because a link cannot be created in a missing one.
const BrokenLinkCase BrokenLinkCases[] = {
    {"LinkToAFolder",
     [](GameFixture& fx) {
         fx.MakeDir("config/GDQuarnel");
         fs::create_directory_symlink(fx.MakeDir("elsewhere/folder"), fx.RegistryPath());
     }},
    {"LinkLoop",
     [](GameFixture& fx) {
         fx.MakeDir("config/GDQuarnel");
         // The first link is dangling until the second one points back to it; creating a link does
         // not need its target to exist.
         fs::create_symlink(fx.Root + "config/GDQuarnel/other.reg", fx.RegistryPath());
         fs::create_symlink(fx.RegistryPath(), fx.Root + "config/GDQuarnel/other.reg");
     }},
};

class RegistryBrokenLink : public ::testing::TestWithParam<BrokenLinkCase> {};

TEST_P(RegistryBrokenLink, AWriteFailsWithTheErrorOfAFailedWrite)
{
    GameFixture fx;
    // The form is created while the path is still usable. Whatever stands at the path is then
    // removed, since creating a link fails when the name is taken.
    const auto form = fx.QuietForm();
    fs::remove(fx.RegistryPath());
    GetParam().Arrange(fx);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(Key));
    // The open succeeds although nothing can be stored, so the failure has to show at the write
    // and name the value.
    ASSERT_TRUE(reg.OpenKey(Key, true));
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("FirstRun", 0); }), "Failed to set data for 'FirstRun'");
    EXPECT_TRUE(fs::is_symlink(fx.RegistryPath()));
    // At exit the settings are not lost without a word.
    EXPECT_EQ(ErrorOf([&] { form->SaveSettingsToReg(); }), "Failed to set data for 'AutoUpdateCheck'");
}

INSTANTIATE_TEST_SUITE_P(InTheFilesPlace, RegistryBrokenLink, ::testing::ValuesIn(BrokenLinkCases), NamedByName());

TEST(Registry, ADanglingLinkIsWrittenThroughAndStaysALink)
{
    GameFixture fx;
    fx.MakeDir("config/GDQuarnel");
    // Only the target file is missing; its folder exists, so the first write can create the file
    // where the link points.
    fx.MakeDir("elsewhere");
    fs::create_symlink(fx.Root + "elsewhere/settings.reg", fx.RegistryPath());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteInteger("FirstRun", 0);
    EXPECT_TRUE(fs::is_symlink(fx.RegistryPath()));
    EXPECT_EQ(fx.Read("elsewhere/settings.reg"), Head + "\"FirstRun\"=dword:00000000\n");
}

TEST(Registry, AWriteKeepsWhatAnotherWriterChangedSinceTheKeyWasOpened)
{
    GameFixture fx;
    fx.WriteRegistry(Head + "\"FirstRun\"=dword:00000001\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    // Stands for another program writing after the open. If the write used the text read at the
    // open, the ShowAllMessages line would be lost, so it has to start from the file as it is now.
    fx.WriteRegistry(Head + "\"FirstRun\"=dword:00000001\n\"ShowAllMessages\"=dword:00000001\n");
    reg.WriteInteger("FirstRun", 0);
    EXPECT_EQ(fx.ReadRegistry(), Head + "\"FirstRun\"=dword:00000000\n\"ShowAllMessages\"=dword:00000001\n");
}

TEST(Registry, AContinuationNeverTakesInASectionHeader)
{
    GameFixture fx;
    // The hex value ends in a backslash, but the next line opens a section. Joining the two would
    // hide the key Other and put its value in the wrong place.
    fx.WriteRegistry(Head + "\"Blob\"=hex:01,02,\\\n[HKEY_LOCAL_MACHINE\\Other]\n\"Value\"=dword:00000007\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Other"));
    EXPECT_EQ(reg.ReadInteger("Value"), 7);
    // Opening another key on the same object replaces the one that was open before.
    ASSERT_TRUE(reg.OpenKeyReadOnly(Key));
    EXPECT_EQ(reg.GetDataType("Blob"), TRegDataType::rdBinary);
}

// A hex value whose last line ends with a continuation (a file cut short, or edited by hand) does
// not take in the value written after it; every line stays as it was.
TEST(Registry, AValueWrittenAfterADanglingContinuationReadsBack)
{
    GameFixture fx;
    fx.WriteRegistry(Head + "\"Blob\"=hex:00,01,\\\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    // The new line lands directly below the backslash, so a reader that always joined the next
    // line would swallow it into Blob.
    reg.WriteString("LastRunVersion", "2.1.0.67");
    EXPECT_EQ(fx.ReadRegistry(), Head + "\"Blob\"=hex:00,01,\\\n\"LastRunVersion\"=\"2.1.0.67\"\n");
    TRegistry read;
    ASSERT_TRUE(read.OpenKeyReadOnly(Key));
    EXPECT_EQ(read.ReadString("LastRunVersion"), "2.1.0.67");
    EXPECT_EQ(read.GetDataType("Blob"), TRegDataType::rdBinary);
}

// A string reads up to its first zero byte in both forms, as the class library reads one; written
// back as it read, it reads as before.
TEST(Registry, AStringReadsUpToItsFirstZeroByteQuotedOrHex)
{
    GameFixture fx;
    using namespace std::string_literals;
    // The s suffix keeps the text after the embedded zero byte; as a plain literal it would end at
    // "ab". The hex form holds the same bytes, with a closing zero.
    fx.WriteRegistry(Head + "\"Quoted\"=\"ab\0cd\"\n\"Hex\"=hex(1):61,62,00,63,64,00\n"s);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.ReadString("Quoted"), "ab");
    EXPECT_EQ(reg.ReadString("Hex"), "ab");
    // Writing back stores just what was read, so "cd" disappears from the quoted line while the
    // hex line, which is not written, keeps all its bytes.
    reg.WriteString("Quoted", reg.ReadString("Quoted"));
    EXPECT_EQ(reg.ReadString("Quoted"), "ab");
    EXPECT_EQ(fx.ReadRegistry(), Head + "\"Quoted\"=\"ab\"\n\"Hex\"=hex(1):61,62,00,63,64,00\n");
}

TEST(Registry, LongContinuedValuesReadWholeAndWriteBack)
{
    GameFixture fx;
    std::string bytes;
    std::string text = Head + "\"Long\"=hex:";
    for (int line = 0; line < 3000; ++line) {
        for (int i = 0; i < 20; ++i) {
            const char b = char((line * 20 + i) % 251);
            bytes += b;
            text += TRegFileHex(b) + ",";
        }
        text += "\\\n  ";
    }
    // The last byte has no comma or backslash after it, so the value ends here and "After" begins
    // a new one.
    text += "ff\n\"After\"=\"end\"\n";
    bytes += '\xff';
    fx.WriteRegistry(text);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.GetDataType("Long"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.ReadString("After"), "end");
    // Replaced by one line, every other line kept.
    reg.WriteString("Long", "short");
    // The value's 3001 lines shrink to one, which shows that the write replaces the whole
    // continued value and not just its first line.
    EXPECT_EQ(fx.ReadRegistry(), Head + "\"Long\"=\"short\"\n\"After\"=\"end\"\n");
    // The length of the data put into the file: 3000 * 20 + 1.
    EXPECT_EQ(bytes.size(), 60001u);
}
