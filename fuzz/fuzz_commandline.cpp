// The Windows command-line splitter. Any line splits without a crash; a list of pieces joined by
// the program's quoting rules (each path and name between double quotes, a piece that holds a
// double quote or ends in a backslash refused; command words as they are; an option "-mod=" right
// before a quoted name) splits back into the same pieces.

#include "fuzz/FuzzSupport.h"
#include "platform/CommandLine.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzz::Shown;

namespace {

std::string Listed(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces)
        text += "[" + Shown(piece) + "] ";
    return text;
}

bool Refused(const std::string& piece)
{
    return piece.find('"') != std::string::npos || (!piece.empty() && piece.back() == '\\');
}

// A command word such as "dumpint": no blank, tab, double quote or backslash.
bool IsPlainWord(const std::string& piece)
{
    return !piece.empty() && piece.find_first_of(" \t\"\\") == std::string::npos;
}

const std::string ModOption = "-mod=";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as a command line.
    const std::vector<std::string> split = SplitCommandLine(input);
    FUZZ_CHECK(!split.empty(), "a command line has a program name, empty or not");
    size_t total = 0;
    for (const std::string& piece : split)
        total += piece.size();
    FUZZ_CHECK(total <= input.size(), "splitting adds no characters");

    // The input as pieces, one per line, joined the program's way.
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t end = input.find('\n', start);
        pieces.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    fuzz::TChooser choose(input);
    std::string line;
    std::vector<std::string> kept;
    for (const std::string& piece : pieces) {
        // After the program's name: a command word as it is, or a name after the mod option.
        const bool first = kept.empty();
        if (!first && IsPlainWord(piece) && choose.Coin()) {
            line += " " + piece;
            kept.push_back(piece);
            continue;
        }
        const bool option = !first && choose.Coin();
        try {
            const std::string quoted = QuoteCommandLinePiece(piece, "piece");
            FUZZ_CHECK(!Refused(piece), "a piece with a double quote or a final backslash is refused", Shown(piece));
            FUZZ_CHECK(quoted == "\"" + piece + "\"", "a piece stands between double quotes", Shown(quoted));
            line += (first ? "" : " ") + (option ? ModOption : "") + quoted;
            kept.push_back((option ? ModOption : "") + piece);
        } catch (const Exception&) {
            FUZZ_CHECK(Refused(piece), "only a piece with a double quote or a final backslash is refused",
                       Shown(piece));
        }
    }
    if (!kept.empty()) {
        const std::vector<std::string> back = SplitCommandLine(line);
        FUZZ_CHECK(back == kept, "quoted pieces split back into the same pieces",
                   "line:   " + Shown(line) + "\npieces: " + Listed(kept) + "\nsplit:  " + Listed(back));
    }
    return 0;
}
