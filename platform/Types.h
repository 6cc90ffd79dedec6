#pragma once
// Basic types shared by the whole program, and the error conventions of the platform layer.
//
// Each kind of platform function reports failure one way:
// - Services that a command calls and whose failure the command shows as it stands (the INI layer,
//   the folder search, the registry's reads and writes, file times, the HTTP client, the quoting of
//   command-line pieces): an `Exception` whose text is the user's message, e.g. "Could not read "
//   and the path.
// - Low-level file operations whose failure the caller words itself (copy, move, delete, folder
//   creation, the POSIX toolkit of Posix.h): `bool` (or a result enum) with `errno` telling why.
// - Questions whose "no" is an answer, not a failure (file and folder tests, attributes, the
//   case-insensitive name look-up, path resolution, registry opens): `false`, -1 or an empty value;
//   they never throw, but for a file over its bound (the registry's 64 MiB), which raises "Could
//   not read " with the bound. A registry open that fails is the Parts' silent case.
// - The shell start: the Windows-style codes that the Parts read (above 32 started; 2, 3, 5, 31).
// - Dialogs: the user's answer.

#include <cstddef>
#include <stdexcept>
#include <string>

// Days since 30 December 1899, the time of day as fraction.
using TDateTime = double;

// A refusal or failure; its text is the user's message (bytes, UTF-8 for our own texts).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Texts of the failures of file and folder reads and of index updates (followed by the path).
inline const std::string CouldNotReadText = "Could not read ";
inline const std::string CouldNotUpdateText = "Could not update ";

// "Could not read " and the path, then ". The file is larger than " and the bound ("256 MiB").
std::string FileTooLargeText(const std::string& path, size_t bound);
