/*
 * Starts the test program with an offscreen Qt platform unless the caller chose another, the C
 * locale and a private runtime folder, then runs the tests. A listener takes a snapshot of the
 * environment as each test starts and puts it back as the test ends.
 */
#include "tests/support/Fixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A runtime folder of the test program's own (mode 0700, as Qt wants it), removed at the end.
struct PrivateRuntimeFolder {
    std::string Path = MakeTempFolder("gdq-runtime-");
    PrivateRuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", Path.c_str(), 1); }
    ~PrivateRuntimeFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;
};

std::map<std::string, std::string> Environment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Only the first equals sign splits the entry: "A=b=c" gives the name "A" and the value
        // "b=c".
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// Every test ends with the environment it began with, whatever it set or unset.
class EnvironmentRestorer final : public ::testing::EmptyTestEventListener {
    std::map<std::string, std::string> FAtStart;
    void OnTestStart(const ::testing::TestInfo&) override { FAtStart = Environment(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Environment() gives a copy, so unsetting variables does not disturb the walk. Variables
        // the test added go first; changed or removed ones are then set again from the snapshot.
        for (const auto& [name, value] : Environment())
            if (!FAtStart.count(name))
                ::unsetenv(name.c_str());
        for (const auto& [name, value] : FAtStart)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("LC_ALL", "C", 1);
    // Declared before `app`, so the variable is set when Qt starts, and the folder is removed only
    // after `app` is destroyed.
    const PrivateRuntimeFolder runtime;
    QApplication app(argc, argv);
    // On Unix the QApplication constructor sets the locale from the environment, so the C locale
    // is set again after it.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentRestorer); // owned by GoogleTest
    return RUN_ALL_TESTS();
}
