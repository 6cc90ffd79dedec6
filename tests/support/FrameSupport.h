#pragma once
// Helpers of the frame's tests: registry texts and look-ups, an HTTP client that never reaches
// out, and a check that no window is on screen.

#include "platform/Http.h"
#include "platform/Registry.h"
#include "tests/support/Fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The settings key with "FirstRun" as 0 and this version as the last run: start-up asks nothing.
inline const std::string QuietRegistryText = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n"
                                             "\"FirstRun\"=dword:00000000\n"
                                             "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n";

// Announces version 0.0.0, so an update check never finds anything newer.
class NoUpdateHttp final : public IHttpClient {
public:
    std::string Get(const std::string&) override { return "<Program_Version>0.0.0</Program_Version>"; }
};

// Counts the update checks' requests; announces version 0.0.0, so it never finds anything newer.
class CountingHttp final : public IHttpClient {
public:
    explicit CountingHttp(int& gets) : Gets(gets) {}
    std::string Get(const std::string&) override
    {
        ++Gets;
        return "<Program_Version>0.0.0</Program_Version>";
    }
    int& Gets;
};

inline TPlatformServices OfflineServices(GameFixture& fx, const std::string& programRelative = "Game/System/GDQuarnel")
{
    TPlatformServices services = fx.Services(programRelative);
    services.Http = std::make_unique<NoUpdateHttp>();
    return services;
}

// A DWORD value of HKEY_LOCAL_MACHINE, or nothing when the key or value is missing.
inline std::optional<int32_t> RegInt(const std::string& key, const std::string& name)
{
    TRegistry reg(TRootKey::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
        return std::nullopt;
    return reg.ReadInteger(name);
}

inline const std::string SettingsKeyPath = "SOFTWARE\\Orvandel\\GDQuarnel";

inline bool AnyWindowVisible()
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// Runs the message loop and ends it the way `end` does; fails instead of hanging.
inline void RunAndEnd(TFormMain& form, const std::function<void()>& end)
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        ADD_FAILURE() << "the program did not end";
        QCoreApplication::exit(1);
    });
    bound.start(10000);
    QTimer::singleShot(0, end);
    EXPECT_EQ(RunMainLoop(form), 0);
}
