#pragma once
// The names and fixed paths that the installation probes and marker tests look for. They name
// games of the engine family; the program's own table is DefaultGameProbes (main/GameProbes.h),
// and tests put their own in.

#include <string>

struct TGameInstallProbe {
    std::string InstallKey;  // below HKEY_LOCAL_MACHINE; holds the value "Folder"
    std::string MapFileType; // below HKEY_CLASSES_ROOT, the game's name followed by ".Map"
    std::string FixedExe;    // fixed executable path
    std::string FixedFolder; // fixed default folder, without a trailing delimiter
};

struct TGameProbes {
    TGameInstallProbe Grimmerdeep;
    TGameInstallProbe Kestrun;
    TGameInstallProbe Fraymoor;

    // File names in a system folder, for the marker tests and a chosen folder.
    std::string GrimmerdeepDemoExe;
    std::string KestrunExe;
    std::string KestrunDemoExe;
    std::string FraymoorExe;

    // Fixed executables and the folders whose system folder holds them.
    std::string LorvaneExe, LorvaneFolder;
    std::string KestrunFixedExe, KestrunFixedFolder;
    std::string FraymoorFixedExe, FraymoorFixedFolder;
};
