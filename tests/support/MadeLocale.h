#pragma once
// Locales made for a test with localedef (Debian package locales) into a folder of their own, so
// that a test needs none installed on the machine. LOCPATH points there while one is in use.

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class TMadeLocales {
public:
    // Makes each locale ("ja_JP" and "UTF-8" give ja_JP.UTF-8); Reason tells why when one fails.
    explicit TMadeLocales(const std::vector<std::pair<std::string, std::string>>& locales)
    {
        if (QStandardPaths::findExecutable("localedef").isEmpty()) {
            Reason = "localedef is missing (Debian package locales)";
            return;
        }
        std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp")
                              + "/gdq-locale-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            Reason = "mkdtemp failed";
            return;
        }
        Folder = pattern;
        for (const auto& [input, codeset] : locales) {
            QProcess make;
            make.start("localedef", {"-i", QString::fromStdString(input), "-f", QString::fromStdString(codeset),
                                     QString::fromStdString(Folder + "/" + input + "." + codeset)});
            // Exit code 1 is a warning only.
            if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() > 1)
                Reason = "localedef could not make " + input + "." + codeset + ": "
                         + make.readAllStandardError().toStdString();
        }
    }
    ~TMadeLocales()
    {
        std::error_code ec;
        if (!Folder.empty())
            std::filesystem::remove_all(Folder, ec);
    }
    TMadeLocales(const TMadeLocales&) = delete;
    TMadeLocales& operator=(const TMadeLocales&) = delete;

    bool Made() const { return Reason.empty(); }
    // Lets setlocale find the made locales (and only them).
    void Use() const { ::setenv("LOCPATH", Folder.c_str(), 1); }
    static void StopUsing() { ::unsetenv("LOCPATH"); }

    std::string Folder;
    std::string Reason;
};
