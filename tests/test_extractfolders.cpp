/*
 * Checks how a file name becomes a destination folder and how the form shows that destination. A
 * table drives the plain function from game kind and extension to folder name; the fixture tests
 * then ask the form, which puts the game folder or a selected mod's folder in front. The last test
 * goes through list clicks: the name behind a line is looked up in the index on disk at that
 * moment, so changing the index between clicks changes the label.
 */
#include "cache/CacheLines.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct ExtensionCase {
    int Kind;
    const char* Extension;
    const char* Folder;
};

// Case is ignored and dots are dropped wherever they stand, so "..r.o.m." reads as rom, but a
// trailing space stays and matches nothing. An extension can differ by kind: .umx gives Music for
// 1 and nothing for 2.
const ExtensionCase ExtensionCases[] = {
    {0, ".UTX", "Textures"},
    {1, ".UTX", "Textures"},
    {2, ".UTX", "Textures"},
    {0, ".utx", "Textures"},
    {1, "utx", "Textures"},
    {2, "utx", "Textures"},
    {2, ".ogg", "Music"},
    {0, ".ogg", "Music"},
    {1, ".ogg", ""},
    {2, ".umx", ""},
    {1, ".umx", "Music"},
    {0, ".u", "System"},
    {2, ".u", "System"},
    {1, ".u", ""},
    {2, ".int", "System"},
    {0, ".INT", "System"},
    {1, ".int", ""},
    {2, ".ukx", "Animations"},
    {1, ".ukx", ""},
    {2, ".ifr", "ForceFeedback"},
    {1, ".ifr", ""},
    {2, ".rom", "Maps"},
    {1, ".rom", "Maps"},
    {2, ".uax", "Sounds"},
    {1, ".UAX", "Sounds"},
    {2, ".usx", "StaticMeshes"},
    {1, ".usx", ""},
    {2, ".txt", ""},
    {2, "", ""},
    {2, "..r.o.m.", "Maps"},
    {2, ".Rom ", ""},
    {2, "\xC9.utx", ""},
    {3, ".utx", ""},
    {3, ".rom", ""},
    {3, ".u", ""},
    {7, ".utx", ""},
    {7, ".ogg", ""},
    {255, ".rom", ""},
};

TEST(ExtensionTable, GivesTheFolderOfEachKind)
{
    for (const ExtensionCase& c : ExtensionCases)
        EXPECT_EQ(GetFolderForExtension(TGameKind(c.Kind), c.Extension), c.Folder)
            << "kind " << c.Kind << " extension '" << c.Extension << "'";
}

class ExtractFolders : public QuietFormTest {
protected:
    std::string Label() const { return form->lblExtractTo->text().toStdString(); }
};

TEST_F(ExtractFolders, DestinationUnderTheGameFolder)
{
    fx.MakeDir("Game/Maps");
    struct Case {
        const char* Name;
        std::string Folder;
    };
    // The last dot decides, so Maze.Final.rom is a .rom, and a dot before a slash does not count.
    // An unknown type gives the game folder with its trailing delimiter; Textures is expected
    // although only Maps was made.
    for (const Case& c :
         {Case{"Maze.Final.rom", fx.Game + "Maps"}, Case{"Sky.utx", fx.Game + "Textures"}, Case{"notes.txt", fx.Game},
          Case{"noextension", fx.Game}, Case{"", fx.Game}, Case{"dir.rom/name", fx.Game}})
        EXPECT_EQ(form->GetExtractFolder(c.Name), c.Folder) << c.Name;
    form->FGameKind = gkFraymoor;
    EXPECT_EQ(form->GetExtractFolder("Song.ogg"), fx.Game);
    EXPECT_EQ(form->GetExtractFolder("Song.umx"), fx.Game + "Music");
}

TEST_F(ExtractFolders, DestinationUnderASelectedMod)
{
    fx.MakeDir("Game/MyMod/Maps");
    // Built again because the mod folder was made after the first form.
    form = fx.QuietForm();
    form->FGameKind = gkGrimmerdeep;
    if (form->cmbMod->count() < 2)
        GTEST_SKIP() << "the mod list is not filled by this build";
    form->cmbMod->setCurrentIndex(1);
    const std::string mod = form->GetModFolder();
    ASSERT_EQ(mod, form->FGameFolder + "MyMod/");
    // The mod's own Maps; no Textures of its own: the game's, whether it exists or not.
    EXPECT_EQ(form->GetExtractFolder("Maze.rom"), mod + "Maps");
    EXPECT_EQ(form->GetExtractFolder("Sky.utx"), form->FGameFolder + "Textures");
    EXPECT_EQ(form->GetExtractFolder("notes.txt"), mod);
    form->cmbMod->setCurrentIndex(0);
    EXPECT_EQ(form->GetExtractFolder("notes.txt"), form->FGameFolder);
}

TEST_F(ExtractFolders, TheLabelShowsWhereTheClickedLineWouldGo)
{
    fx.Write("Game/Cache/Cache.ini", "[Cache]\nk1=Maze.rom\nk2=gone.utx\nk3=notes.txt\n");
    fx.Write("Game/Cache/k1.uxx");
    fx.SetTime("Game/Cache/k1.uxx", LocalTime(2009, 3, 7, 10, 0, 0));
    fx.Write("Game/Cache/k3.uxx");
    fx.SetTime("Game/Cache/k3.uxx", LocalTime(2009, 3, 7, 11, 0, 0));
    form->ButtonRefresh->click();
    ASSERT_EQ(form->ListBoxCache->count(), 4); // entry, missing, separator, entry
    QListWidget& list = *form->ListBoxCache;

    // Rows with a destination alternate with rows without, so an empty label proves that the old
    // text was cleared.
    list.setCurrentRow(0);
    EXPECT_EQ(Label(), "Selected item will extract to: " + fx.Game + "Maps/Maze.rom");
    list.setCurrentRow(1);
    EXPECT_EQ(Label(), "");
    list.setCurrentRow(3);
    EXPECT_EQ(Label(), "Selected item will extract to: " + fx.Game + "notes.txt");
    list.setCurrentRow(2);
    EXPECT_EQ(Label(), "");

    // The key gone from the index: the game folder alone, with its delimiter.
    fx.Write("Game/Cache/Cache.ini", "[Cache]\nk3=notes.txt\n");
    // The list still holds k1 from the refresh, but its name now reads empty and adds nothing to
    // the folder.
    list.setCurrentRow(0);
    EXPECT_EQ(Label(), "Selected item will extract to: " + fx.Game);
    // A click that changes no row still shows the line's destination.
    form->lblExtractTo->clear();
    form->ListBoxCacheClick(form->ListBoxCache);
    EXPECT_EQ(Label(), "Selected item will extract to: " + fx.Game);
    // An index that cannot be read leaves no destination to show, and no message.
    fs::remove(fx.Game + "Cache/Cache.ini");
    // Opening a FIFO to read normally waits for a writer, so a form that did so would hang here.
    ASSERT_EQ(::mkfifo((fx.Game + "Cache/Cache.ini").c_str(), 0644), 0);
    list.setCurrentRow(3);
    EXPECT_EQ(Label(), "");
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    // A refresh empties the label.
    fs::remove(fx.Game + "Cache/Cache.ini");
    form->ButtonRefresh->click();
    EXPECT_EQ(Label(), "");
}

} // namespace
