/*
 * Checks how the mod box of the main form is filled from the game folder and how the chosen row
 * decides the mod folder and the cache folder. A test lays out a folder tree in a GameFixture and
 * then takes a form from it, whose box is already filled at that point. Tests that change the tree
 * or the form's fields later call FillModList again before they look. Row 0 stands for the game
 * itself, and the mods follow it.
 */
#include "tests/support/FrameSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string Caption;
    std::string Folder;
    bool operator==(const Entry&) const = default;
};

// GoogleTest prints a mismatch through this operator, which it finds because it stands in the
// namespace of Entry.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.Caption << ", " << e.Folder << "}";
}

std::vector<Entry> EntriesOf(const TFormMain& form)
{
    std::vector<Entry> entries;
    for (int i = 0; i < form.cmbMod->count(); ++i) {
        // The folder is read as bytes, not as text, so a name that is not UTF-8 survives.
        const QByteArray folder = form.cmbMod->itemData(i).toByteArray();
        entries.push_back({form.cmbMod->itemText(i).toStdString(), folder.toStdString()});
    }
    return entries;
}

TEST(ModList, AGameFolderWithoutModsGivesTheGameEntryAlone)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    EXPECT_EQ(EntriesOf(*form), (std::vector<Entry>{{"Grimmerdeep", fx.Game}}));
    EXPECT_EQ(form->cmbMod->currentIndex(), 0);
    EXPECT_EQ(form->GetModFolder(), fx.Game);
    EXPECT_EQ(form->GetCacheFolder(), fx.Game + "Cache/");
}

TEST(ModList, OnlyPlainSubFoldersWithAMapsFolderAreOffered)
{
    GameFixture fx;
    // In bytes 'M' comes before 'b', so ModA beside beta shows that the order ignores case.
    fx.MakeDir("Game/ModA/Maps");
    fx.MakeDir("Game/beta/maps"); // found ignoring case
    fx.MakeDir("Game/NoMaps/Textures");
    fx.Write("Game/FileMaps/Maps"); // a file, not a folder
    fx.MakeDir("Game/.Hidden/Maps");
    // Maps is made before the mode is cut to 0555, which would keep an ordinary user from making
    // it.
    fx.MakeDir("Game/ReadOnly/Maps");
    ::chmod((fx.Game + "ReadOnly").c_str(), 0555);
    // The target is a valid mod, so it is being a link that keeps this entry out.
    fs::create_directory_symlink(fx.Game + "ModA", fx.Game + "Linked");
    fx.Write("Game/Maps.txt");
    auto form = fx.QuietForm();
    // In the folder search's order: by name, ignoring case.
    EXPECT_EQ(EntriesOf(*form),
              (std::vector<Entry>{{"Grimmerdeep", fx.Game}, {"beta", fx.Game + "beta/"}, {"ModA", fx.Game + "ModA/"}}));
    EXPECT_EQ(form->cmbMod->currentIndex(), 0);
}

struct ResolveCase {
    const char* Name;
    const char* Mod; // the entry chosen
    // Both folders are relative to the fixture's root, which the test puts in front.
    const char* ModFolder;
    const char* CacheFolder;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, TheCacheFolderIsTheModsOnlyWhenItHoldsAnIndex)
{
    const ResolveCase& c = GetParam();
    GameFixture fx;
    // The game's own index exists, so a mod without one has a cache folder to fall back to.
    fx.Write("Game/Cache/Cache.ini", "[Cache]\n");
    fx.MakeDir("Game/WithIndex/Maps");
    fx.Write("Game/WithIndex/Cache/Cache.ini", "[Cache]\n");
    fx.MakeDir("Game/LowerCase/Maps");
    // The index is found ignoring case, yet the expected path is spelled "Cache/", not as on disk.
    fx.Write("Game/LowerCase/cache/cache.ini", "[Cache]\n");
    fx.MakeDir("Game/NoIndex/Maps");
    fx.MakeDir("Game/NoIndex/Cache");
    fx.MakeDir("Game/IndexIsFolder/Maps");
    fx.MakeDir("Game/IndexIsFolder/Cache/Cache.ini");
    fx.MakeDir("Game/NoCache/Maps");
    auto form = fx.QuietForm();
    const int index = form->cmbMod->findText(c.Mod);
    // findText gives -1 for a missing caption, and selecting row -1 would clear the choice.
    ASSERT_GE(index, 0);
    form->cmbMod->setCurrentIndex(index);
    EXPECT_EQ(form->GetModFolder(), fx.Root + c.ModFolder);
    EXPECT_EQ(form->GetCacheFolder(), fx.Root + c.CacheFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Resolve, ResolveTest,
    ::testing::Values(ResolveCase{"GameEntry", "Grimmerdeep", "Game/", "Game/Cache/"},
                      ResolveCase{"ModWithIndex", "WithIndex", "Game/WithIndex/", "Game/WithIndex/Cache/"},
                      ResolveCase{"ModWithIndexInOtherCase", "LowerCase", "Game/LowerCase/", "Game/LowerCase/Cache/"},
                      ResolveCase{"ModCacheWithoutIndex", "NoIndex", "Game/NoIndex/", "Game/Cache/"},
                      ResolveCase{"IndexThatIsAFolder", "IndexIsFolder", "Game/IndexIsFolder/", "Game/Cache/"},
                      ResolveCase{"ModWithoutCache", "NoCache", "Game/NoCache/", "Game/Cache/"}),
    [](const ::testing::TestParamInfo<ResolveCase>& param) { return std::string(param.param.Name); });

TEST(ModList, BeforeTheListIsFilledTheGameFolderIsUsed)
{
    GameFixture fx;
    fx.MakeDir("Game/ModA/Maps");
    fx.Write("Game/ModA/Cache/Cache.ini", "[Cache]\n");
    auto form = fx.QuietForm();
    // An empty box has no current row, so the getters must do without row data.
    form->cmbMod->clear();
    EXPECT_EQ(form->GetModFolder(), fx.Game);
    EXPECT_EQ(form->GetCacheFolder(), fx.Game + "Cache/");
}

TEST(ModList, TheFirstCaptionFollowsTheGameKind)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    const std::vector<std::pair<int, std::string>> cases = {
        {gkKestrun, "[UNKNOWN FOLDER]"},
        {gkFraymoor, "FM (default)"},
        {gkGrimmerdeep, "Grimmerdeep"},
        {gkVorgal, "[UNKNOWN FOLDER]"},
        {7, ""},
    };
    // One form serves for all kinds, since FillModList reads FGameKind anew; the value 7 gives an
    // empty caption, not the unknown text.
    for (const auto& [kind, caption] : cases) {
        form->FGameKind = TGameKind(kind);
        form->FillModList();
        EXPECT_EQ(form->cmbMod->itemText(0).toStdString(), caption) << "kind " << kind;
    }
}

TEST(ModList, FillingAgainRebuildsTheListAndSelectsTheGameEntry)
{
    GameFixture fx;
    fx.MakeDir("Game/ModA/Maps");
    fx.MakeDir("Game/ModB/Maps");
    auto form = fx.QuietForm();
    // Row 2 is ModB, so the refill has a selection to reset.
    form->cmbMod->setCurrentIndex(2);
    const std::vector<Entry> before = EntriesOf(*form);
    fx.MakeDir("Game/ModC/Maps");
    form->FillModList();
    std::vector<Entry> expected = before;
    // ModC sorts after ModB, so its place is the end; rows left from the first filling would fail
    // the comparison.
    expected.push_back({"ModC", fx.Game + "ModC/"});
    EXPECT_EQ(EntriesOf(*form), expected);
    EXPECT_EQ(form->cmbMod->currentIndex(), 0);
}

TEST(ModList, AMissingOrUnreadableGameFolderGivesTheGameEntryAlone)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    form->FGameFolder = fx.Root + "Gone/";
    form->FillModList();
    EXPECT_EQ(EntriesOf(*form), (std::vector<Entry>{{"Grimmerdeep", fx.Root + "Gone/"}}));
    // The slash makes a plain file pose as the game folder.
    form->FGameFolder = fx.Write("NotAFolder") + "/";
    form->FillModList();
    EXPECT_EQ(form->cmbMod->count(), 1);
}

TEST(ModList, ANameThatIsNotUtf8IsShownByteForByte)
{
    GameFixture fx;
    // A lone E9 byte is no valid UTF-8, so the caption falls back to Latin-1 while the row data
    // keeps the byte.
    fx.MakeDir("Game/Mod\xE9/Maps");
    auto form = fx.QuietForm();
    ASSERT_EQ(form->cmbMod->count(), 2);
    EXPECT_EQ(form->cmbMod->itemText(1), QString::fromLatin1("Mod\xE9"));
    EXPECT_EQ(form->cmbMod->itemData(1).toByteArray().toStdString(), fx.Game + "Mod\xE9/");
}

} // namespace
