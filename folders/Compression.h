#pragma once
// The command line of a compression run, as a rule of its own.

#include <string>

// The parameters of one run: "compress " and the file's path in double quotes. A path that holds a
// double quote or ends in a backslash would split them: it is refused (an Exception with the
// user's text), and nothing is started for it.
std::string CompressParameters(const std::string& FilePath);
