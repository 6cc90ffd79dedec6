#pragma once
// Command lines split into arguments by the Windows rules.

#include <string>
#include <vector>

// The program's name runs from an opening double quote to the next one, else to the first blank
// or tab. After it, blanks and tabs separate arguments; a double quote opens or closes a quoted
// piece that joins its neighbours; 2n backslashes before a double quote give n backslashes and
// 2n+1 give n and a literal quote; other backslashes stand for themselves.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Puts a piece between double quotes; refuses (throws) a piece that holds a double quote or ends
// in a backslash, since either would split the command line. `what` names the piece.
std::string QuoteCommandLinePiece(const std::string& piece, const std::string& what);
