#pragma once
// A temporary game folder built for one test, with its own registry file and program path.

#include "main/FormMain.h"
#include "platform/Services.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A new folder of mode 0700 in the temporary folder ($TMPDIR, else /tmp), named `prefix` and six
// random characters; gives its path without a trailing '/'.
std::string MakeTempFolder(const std::string& prefix);

class GameFixture {
public:
    // A new temporary root holding "Game/"; XDG_CONFIG_HOME points into the root until the fixture
    // ends (or a later fixture takes its place), and the root is removed at its end.
    GameFixture();
    ~GameFixture();
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

    std::string Root; // ends with '/'
    std::string Game; // Root + "Game/"

    // The marker files of the served game: System/D3DDrv.int, System/GD-Offices.int, System/ZREngine.u.
    void MarkGrimmerdeep();
    // Writes a file below Root (path relative to Root, folders made); gives its full path.
    std::string Write(const std::string& relative, const std::string& content = "x");
    // Sets the last-write time of a path below Root (seconds since the epoch).
    void SetTime(const std::string& relative, time_t when);
    std::string MakeDir(const std::string& relative);
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

    // The registry file's path and its text.
    std::string RegistryPath() const;
    void WriteRegistry(const std::string& text);
    std::string ReadRegistry() const;

    // Writes an executable script (text after "#!/bin/sh\n").
    std::string WriteScript(const std::string& relative, const std::string& body);

    // Services for a window whose program file lies at `programRelative` below Root, with scripted
    // dialogs (the observer pointer stays valid while the window lives) and probes that find nothing.
    TPlatformServices Services(const std::string& programRelative = "Game/System/GDQuarnel");
    ScriptedDialogs* Dialogs = nullptr;

    // A window on a recognised Grimmerdeep game folder with "FirstRun" stored as 0 and the last run
    // recorded as this version, so that start-up asks nothing.
    std::unique_ptr<TFormMain> QuietForm();

private:
    std::optional<std::string> FSavedConfigHome; // XDG_CONFIG_HOME before the fixture
};

// The names in a folder, sorted by their bytes.
std::vector<std::string> FolderNames(const std::string& folder);

// Local time of a date as seconds since the epoch.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second);

// A test on a quiet window whose game folder is the fixture's Grimmerdeep folder, no dialog shown yet.
class QuietFormTest : public ::testing::Test {
protected:
    GameFixture fx;
    std::unique_ptr<TFormMain> form;

    void SetUp() override
    {
        form = fx.QuietForm();
        form->FGameFolder = fx.Game;
        form->FGameKind = gkGrimmerdeep;
        fx.Dialogs->Shown.clear();
    }
};
