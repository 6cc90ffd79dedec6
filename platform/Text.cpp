#include "platform/Text.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

QString ToDisplay(const std::string& bytes)
{
    // Plain ASCII, the usual case, needs no decoder.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    // A byte-order mark at the start is part of the name and stays visible.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string FromQt(const QString& text)
{
    return text.toStdString();
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

int CompareTextAscii(const std::string& a, const std::string& b)
{
    // Letters fold to upper case, as NTFS orders names: "_" and "[" come after "Z".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextAscii(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// For now the rule folds A to Z alone; the full rule replaces these bodies.
std::string FoldName(std::string_view name)
{
    return AsciiLower(std::string(name));
}

bool SameName(std::string_view a, std::string_view b)
{
    return SameTextAscii(std::string(a), std::string(b));
}

int CompareNames(std::string_view a, std::string_view b)
{
    return CompareTextAscii(std::string(a), std::string(b));
}

bool StartsWithName(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && SameName(text.substr(0, part.size()), part);
}

bool EndsWithName(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && SameName(text.substr(text.size() - part.size()), part);
}

size_t TNameHash::operator()(std::string_view name) const
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    }
    return size_t(hash);
}
