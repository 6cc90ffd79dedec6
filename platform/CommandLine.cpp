/*
 * Takes a command line apart into arguments and quotes single pieces for building one.
 * SplitCommandLine walks the text with one index, first through the program's name, where
 * backslashes mean nothing special, then through the arguments, where they matter before a double
 * quote. QuoteCommandLinePiece refuses pieces that would upset this reading of quotes.
 */
#include "platform/CommandLine.h"

#include "platform/Types.h"

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    // The program's name.
    std::string name;
    if (i < n && line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"')
            name += line[i++];
        if (i < n)
            ++i;
    } else {
        while (i < n && line[i] != ' ' && line[i] != '\t')
            name += line[i++];
    }
    // Pushed even when empty, so the result has at least one element.
    args.push_back(name);
    // The arguments.
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote; with
                    // two, the quote stays for the next pass, which switches quoted.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

std::string QuoteCommandLinePiece(const std::string& piece, const std::string& what)
{
    if (piece.find('"') != std::string::npos)
        throw Exception("The " + what + " \"" + piece + "\" holds a double quote, which would split the command line");
    // The closing quote would be read as a literal one: the argument "C:\dir\" never closes.
    if (!piece.empty() && piece.back() == '\\')
        throw Exception("The " + what + " \"" + piece + "\" ends in a backslash, which would split the command line");
    return "\"" + piece + "\"";
}
