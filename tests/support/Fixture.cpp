/*
 * Gives each test a private folder tree and points XDG_CONFIG_HOME into it, so that the registry
 * file a test writes or reads lies there too. Paths handed to the helpers are appended to that
 * root. Services and windows are built on top of it, with scripted dialogs and probes aimed at
 * places that are never created here. Destruction restores the variable and then deletes the tree,
 * so a window should be gone before its fixture.
 */
#include "tests/support/Fixture.h"
#include "main/GameProbes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>

namespace fs = std::filesystem;

std::string MakeTempFolder(const std::string& prefix)
{
    // mkdtemp replaces the six X characters in this very buffer, so the string returned below
    // already holds the real name.
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets a test compare the result with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

GameFixture::GameFixture()
{
    Root = MakeTempFolder("gdq-test-") + "/";
    Game = Root + "Game/";
    fs::create_directories(Game);
    fs::create_directories(Root + "config");
    // An unset variable stays apart from one set to empty text, so the destructor knows whether to
    // set it or unset it.
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        FSavedConfigHome = old;
    ::setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
}

GameFixture::~GameFixture()
{
    // Back to the value before, unless a later fixture has taken its place meanwhile.
    const char* now = std::getenv("XDG_CONFIG_HOME");
    if (now && now == Root + "config") {
        if (FSavedConfigHome)
            ::setenv("XDG_CONFIG_HOME", FSavedConfigHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    // Errors go into `ec` and are passed over, as a destructor must not throw.
    std::error_code ec;
    // Make everything removable again, then remove it.
    for (auto it = fs::recursive_directory_iterator(Root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Tests may have taken rights away. A folder gets them back here before the iterator steps
        // into it; links are skipped because the change would reach their target, perhaps outside
        // Root.
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk yields what lies below Root but not Root itself, which must be writable for its
    // entries to be removed.
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Root, ec);
}

void GameFixture::MarkGrimmerdeep()
{
    Write("Game/System/D3DDrv.int");
    Write("Game/System/GD-Offices.int");
    Write("Game/System/ZREngine.u");
}

std::string GameFixture::Write(const std::string& relative, const std::string& content)
{
    const fs::path path = Root + relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path.string();
}

void GameFixture::SetTime(const std::string& relative, time_t when)
{
    // Access and modification time both get `when`, in whole seconds; lutimes changes a symbolic
    // link itself and not its target.
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ::lutimes((Root + relative).c_str(), times);
}

std::string GameFixture::MakeDir(const std::string& relative)
{
    fs::create_directories(Root + relative);
    return Root + relative;
}

// A missing file reads as empty text; use Exists to tell the two apart.
std::string GameFixture::Read(const std::string& relative) const
{
    std::ifstream in(Root + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The link itself is looked at, so a dangling symbolic link counts as existing.
bool GameFixture::Exists(const std::string& relative) const
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(Root + relative, ec));
}

std::string GameFixture::RegistryPath() const
{
    return Root + "config/GDQuarnel/registry.reg";
}

// Replaces the whole file, so keys from an earlier call are gone unless `text` repeats them.
void GameFixture::WriteRegistry(const std::string& text)
{
    Write("config/GDQuarnel/registry.reg", text);
}

std::string GameFixture::ReadRegistry() const
{
    return Read("config/GDQuarnel/registry.reg");
}

std::string GameFixture::WriteScript(const std::string& relative, const std::string& body)
{
    const std::string path = Write(relative, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

TPlatformServices GameFixture::Services(const std::string& programRelative)
{
    TPlatformServices services = TPlatformServices::Real(Root + programRelative, DefaultGameProbes());
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before ownership moves into the services. Another call points Dialogs at the newer
    // object, and the earlier one can no longer be reached through it.
    Dialogs = dialogs.get();
    services.Dialogs = std::move(dialogs);
    // Probes that point into the fixture, where nothing is installed.
    TGameProbes probes;
    for (TGameInstallProbe* p : {&probes.Grimmerdeep, &probes.Kestrun, &probes.Fraymoor}) {
        p->InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\Nothing";
        p->MapFileType = "Nothing.Map";
        p->FixedExe = Root + "nowhere/System/Nothing.bin";
        p->FixedFolder = Root + "nowhere";
    }
    probes.GrimmerdeepDemoExe = "GrimmerdeepDemo.bin";
    probes.KestrunExe = "Kestrun.bin";
    probes.KestrunDemoExe = "KestrunDemo.bin";
    probes.FraymoorExe = "Fraymoor.bin";
    probes.LorvaneExe = Root + "nowhere/Lorvane/System/Lorvane.bin";
    probes.LorvaneFolder = Root + "nowhere/Lorvane";
    probes.KestrunFixedExe = Root + "nowhere/Kestrun/System/Kestrun.bin";
    probes.KestrunFixedFolder = Root + "nowhere/Kestrun";
    probes.FraymoorFixedExe = Root + "nowhere/Fraymoor/System/Fraymoor.bin";
    probes.FraymoorFixedFolder = Root + "nowhere/Fraymoor";
    // Takes the place of the default probes that were passed to Real above.
    services.Probes = probes;
    return services;
}

std::unique_ptr<TFormMain> GameFixture::QuietForm()
{
    // The marker files and the registry come first, so they are on disk whenever the window first
    // looks for them.
    MarkGrimmerdeep();
    WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                  "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
    return std::make_unique<TFormMain>(Services());
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    return ::mktime(&t);
}
