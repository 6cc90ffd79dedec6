// A folder that exists but cannot be listed whole, seen by an unprivileged user: the folder search
// raises "Could not read " and the folder, the cache list shows it and stays empty, and Validate
// deletes nothing. As root the checks run in a new run of this program as user 65534.

#include "platform/FileSys.h"
#include "platform/Types.h"

#include "tests/support/Child.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// Runs `check` as an unprivileged user: here when this run is one, else in a new run as 65534.
void AsUnprivileged(const std::function<void()>& check)
{
    if (RunningAsNobody() || ::geteuid() != 0) {
        if (RunningAsNobody()) {
            ASSERT_EQ(::geteuid(), NobodyId);
        }
        check();
        return;
    }
    const std::optional<int> code = RunThisTestAsNobody();
    ASSERT_TRUE(code.has_value()) << "the unprivileged run did not end";
    ASSERT_NE(*code, 98) << "could not become user 65534";
    EXPECT_EQ(*code, 0) << "the test failed in its unprivileged run (its output is above)";
}

struct FolderCase {
    const char* Name;
    mode_t Mode;
    bool NamesReadable; // the names can be listed (an entry's status cannot)
};

// 0300: neither listed nor searched for names; 0600: names, but no entry's status.
const FolderCase FolderCases[] = {{"WriteAndSearchOnly", 0300, false}, {"ReadAndWriteOnly", 0600, true}};

class UnlistableFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnlistableFolder, TheFolderSearchRaisesRatherThanGiveAPartialList)
{
    AsUnprivileged([this] {
        GameFixture fx;
        fx.Write("Game/Cache/A.uxx");
        fx.Write("Game/Cache/B.uxx");
        const std::string folder = fx.Game + "Cache";
        ASSERT_EQ(::chmod(folder.c_str(), GetParam().Mode), 0);
        const std::string expected = "Could not read " + folder;
        EXPECT_EQ(ErrorOf([&] { ReadDirectory(folder); }), expected);
        EXPECT_EQ(ErrorOf([&] { ReadDirectory(folder + "/"); }), expected);
        EXPECT_EQ(ErrorOf([&] { FindFiles(folder + "/*.uxx", faAnyFile); }), expected);
        EXPECT_EQ(ErrorOf([&] { FileExists(folder + "/*.uxx"); }), expected);
        if (GetParam().NamesReadable)
            EXPECT_EQ(FindNames(folder + "/*.uxx"), (std::vector<std::string>{"A.uxx", "B.uxx"}));
        else
            EXPECT_EQ(ErrorOf([&] { FindNames(folder + "/*.uxx"); }), expected);
        // An absent folder is no error: there is nothing in it.
        EXPECT_TRUE(ReadDirectory(fx.Game + "None").empty());
        EXPECT_TRUE(FindFiles(fx.Game + "None/*.uxx", faAnyFile).empty());
        EXPECT_TRUE(FindNames(fx.Game + "None/*.uxx").empty());
        EXPECT_FALSE(FileExists(fx.Game + "None/*.uxx"));
        ::chmod(folder.c_str(), 0700);
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, UnlistableFolder, ::testing::ValuesIn(FolderCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// The cache of a quiet window whose Cache folder the user may write and search but not list.
class UnlistableCache {
public:
    GameFixture fx;
    std::unique_ptr<TFormMain> form;
    const std::string Index = "[Cache]\r\nAAA=a.utx\r\nBBB=b.utx\r\nGone=gone.utx\r\n";

    UnlistableCache()
    {
        fx.Write("Game/Cache/Cache.ini", Index);
        fx.Write("Game/Cache/AAA.uxx");
        fx.Write("Game/Cache/BBB.uxx");
        fx.Write("Game/Cache/Orphan.uxx");
        form = fx.QuietForm();
        form->FGameFolder = fx.Game;
        form->FGameKind = gkGrimmerdeep;
        fx.Dialogs->Shown.clear();
        EXPECT_EQ(::chmod((fx.Game + "Cache").c_str(), 0300), 0);
    }
    ~UnlistableCache() { ::chmod((fx.Game + "Cache").c_str(), 0700); }

    // The error report of the command, its text as shown.
    void ExpectTheErrorShownOnce() const
    {
        std::vector<std::string> reports;
        for (const ShownDialog& shown : fx.Dialogs->Shown)
            if (shown.Kind == DialogKind::ErrorReport)
                reports.push_back(shown.Text);
        EXPECT_EQ(reports, std::vector<std::string>{"Could not read " + fx.Game + "Cache."});
    }
    void ExpectNothingDeleted() const
    {
        ::chmod((fx.Game + "Cache").c_str(), 0700);
        EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), Index);
        for (const char* name : {"AAA.uxx", "BBB.uxx", "Orphan.uxx"})
            EXPECT_TRUE(fx.Exists(std::string("Game/Cache/") + name)) << name;
    }
};

TEST(UnlistableCacheFolder, RefreshShowsTheErrorAndLeavesTheListEmpty)
{
    AsUnprivileged([] {
        UnlistableCache cache;
        cache.form->ButtonRefresh->click();
        cache.ExpectTheErrorShownOnce();
        EXPECT_EQ(cache.form->ListBoxCache->count(), 0);
        cache.ExpectNothingDeleted();
    });
}

TEST(UnlistableCacheFolder, ValidateDeletesNothing)
{
    AsUnprivileged([] {
        UnlistableCache cache;
        cache.fx.Dialogs->Answer(TModalResult::mrOk);
        bool windowShown = false;
        WhenModal(
            [&windowShown](QWidget* modal) {
                windowShown = true;
                static_cast<QDialog*>(modal)->reject();
            },
            {}, 1);
        cache.form->ButtonValidate->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(cache.fx.Dialogs->AllAnswersUsed());
        EXPECT_FALSE(windowShown);
        cache.ExpectTheErrorShownOnce();
        EXPECT_EQ(cache.form->ListBoxCache->count(), 0);
        cache.ExpectNothingDeleted();
    });
}

} // namespace
