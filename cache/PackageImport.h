#pragma once
// The two ucc command lines of a package import, as a rule of their own.

#include <optional>
#include <string>

struct TImportRun {
    std::string Arguments;   // what follows the tool path; the status line shows it
    std::string CommandLine; // the tool path in double quotes, a blank, the arguments
};

struct TImportRuns {
    TImportRun DumpInt;     // first: "dumpint", the package, and the mod option when given
    TImportRun ExportCache; // second: "exportcache" and the package, never the mod option
};

// Both runs of an import. The tool path, the package path and the mod name each stand in double
// quotes; one that holds a double quote or ends in a backslash would split the command line, so
// it is refused (an Exception with the user's text) before anything runs.
TImportRuns ImportRuns(const std::string& ToolPath, const std::string& PackagePath,
                       const std::optional<std::string>& ModName);
