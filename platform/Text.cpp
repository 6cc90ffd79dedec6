#include "platform/Text.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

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

namespace {

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A to Z lowered, any other byte as it is, without a branch.
unsigned char FoldByte(unsigned char c)
{
    return static_cast<unsigned char>(c + ((unsigned(c - 'A') < 26u) << 5));
}

// The folder search ranks letters as upper case: "_" comes after "Z".
char RankAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char32_t Rank(char32_t folded)
{
    return folded >= U'a' && folded <= U'z' ? folded - U'a' + U'A' : folded;
}

char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
    return QChar::toCaseFolded(c);
}

// The well-formed UTF-8 sequence at `at`: its length, 0 when there is none.
size_t Utf8Sequence(std::string_view text, size_t at, char32_t& code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    char32_t low = 0; // the least code point of that length, so that no overlong form passes
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsUtf8From(std::string_view text, size_t at)
{
    char32_t code = 0;
    while (at < text.size()) {
        const size_t length = Utf8Sequence(text, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// The folded code points of a name from `at` on, where everything before `at` is ASCII: read as
// UTF-8 when the name is valid UTF-8, else byte for byte as Latin-1.
class TFoldedReader {
public:
    TFoldedReader(std::string_view text, size_t at) : FText(text), FAt(at), FUtf8(IsUtf8From(text, at)) {}

    bool Next(char32_t& code)
    {
        if (FAt >= FText.size())
            return false;
        if (FUtf8)
            FAt += Utf8Sequence(FText, FAt, code);
        else
            code = static_cast<unsigned char>(FText[FAt++]);
        code = Fold(code);
        return true;
    }

private:
    std::string_view FText;
    size_t FAt;
    bool FUtf8;
};

// The first place where either name holds a byte that is not ASCII, as far as both reach.
size_t AsciiPrefix(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && IsAscii(a[i]) && IsAscii(b[i]))
        ++i;
    return i;
}

int CompareFrom(std::string_view a, std::string_view b, size_t at)
{
    TFoldedReader x(a, at);
    TFoldedReader y(b, at);
    for (;;) {
        char32_t p = 0;
        char32_t q = 0;
        const bool more = x.Next(p);
        const bool moreToo = y.Next(q);
        if (!more || !moreToo)
            return more == moreToo ? 0 : (more ? 1 : -1);
        if (p != q)
            return Rank(p) < Rank(q) ? -1 : 1;
    }
}

} // namespace

void AppendUtf8(std::string& text, char32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

std::string FoldName(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    size_t i = 0;
    for (; i < name.size() && IsAscii(name[i]); ++i)
        folded += FoldAscii(name[i]);
    if (i == name.size())
        return folded;
    TFoldedReader reader(name, i);
    for (char32_t code = 0; reader.Next(code);)
        AppendUtf8(folded, code);
    return folded;
}

std::u32string FoldedCodePoints(std::string_view name)
{
    std::u32string codes;
    codes.reserve(name.size());
    TFoldedReader reader(name, 0);
    for (char32_t code = 0; reader.Next(code);)
        codes += code;
    return codes;
}

namespace {

constexpr uint64_t HighBits = 0x8080808080808080ull;

uint64_t Word(std::string_view text, size_t at)
{
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

// Eight ASCII bytes with A to Z lowered (bit 5 set where a byte lies in 'A'..'Z').
uint64_t LowerWord(uint64_t word)
{
    const uint64_t aboveZ = word + 0x2525252525252525ull; // high bit: the byte is above 'Z'
    const uint64_t fromA = word + 0x3F3F3F3F3F3F3F3Full;  // high bit: the byte is 'A' or above
    return word | (((fromA ^ aboveZ) & HighBits) >> 2);
}

// How far from the start both names hold the same ASCII text ignoring A to Z, eight bytes at a
// time; stops before a word in which either holds a byte that is not ASCII, or where they differ.
size_t SameAsciiWords(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t x = Word(a, i);
        const uint64_t y = Word(b, i);
        if (((x | y) & HighBits) != 0 || (x != y && LowerWord(x) != LowerWord(y)))
            break;
    }
    return i;
}

} // namespace

bool SameName(std::string_view a, std::string_view b)
{
    // Plain ASCII needs no decoding. A name that ends before the other is never the same: every
    // byte left stands for at least one more character.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = SameAsciiWords(a, b); i < n; ++i) {
        const char x = a[i];
        const char y = b[i];
        if (!IsAscii(x) || !IsAscii(y))
            return CompareFrom(a, b, i) == 0;
        if (x != y && FoldAscii(x) != FoldAscii(y))
            return false;
    }
    return a.size() == b.size();
}

int CompareNames(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Eight ASCII bytes at a time; the first that differ, ignoring A to Z, decide by their rank.
    for (; std::endian::native == std::endian::little && i + 8 <= n; i += 8) {
        const uint64_t x = Word(a, i);
        const uint64_t y = Word(b, i);
        if (((x | y) & HighBits) != 0)
            break;
        const uint64_t differ = x == y ? 0 : LowerWord(x) ^ LowerWord(y);
        if (differ != 0) {
            const size_t at = i + size_t(__builtin_ctzll(differ)) / 8;
            return RankAscii(a[at]) < RankAscii(b[at]) ? -1 : 1;
        }
    }
    for (; i < n; ++i) {
        const char x = a[i];
        const char y = b[i];
        if (!IsAscii(x) || !IsAscii(y))
            return CompareFrom(a, b, i);
        if (x != y) {
            const char p = RankAscii(x);
            const char q = RankAscii(y);
            if (p != q)
                return p < q ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithName(std::string_view text, std::string_view part)
{
    const size_t i = AsciiPrefix(text, part);
    for (size_t j = 0; j < i; ++j)
        if (FoldAscii(text[j]) != FoldAscii(part[j]))
            return false;
    if (i == part.size())
        return true;
    if (i == text.size())
        return false;
    TFoldedReader whole(text, i);
    TFoldedReader start(part, i);
    for (char32_t code = 0; start.Next(code);) {
        char32_t other = 0;
        if (!whole.Next(other) || other != code)
            return false;
    }
    return true;
}

bool EndsWithName(std::string_view text, std::string_view part)
{
    // The trailing ASCII bytes of a name are its trailing characters in either reading.
    size_t i = text.size();
    size_t j = part.size();
    while (j > 0 && i > 0 && IsAscii(text[i - 1]) && IsAscii(part[j - 1])) {
        if (FoldAscii(text[i - 1]) != FoldAscii(part[j - 1]))
            return false;
        --i;
        --j;
    }
    if (j == 0)
        return true;
    if (i == 0)
        return false;
    const std::u32string whole = FoldedCodePoints(text);
    const std::u32string end = FoldedCodePoints(part);
    return whole.size() >= end.size() && whole.compare(whole.size() - end.size(), end.size(), end) == 0;
}

size_t TNameHash::operator()(std::string_view name) const
{
    // The hash of the folded name's UTF-8 bytes, so that SameName names hash alike. A short
    // ASCII name is folded on the stack, with no branch per byte.
    char folded[128];
    if (name.size() <= sizeof folded) {
        unsigned char all = 0;
        for (size_t i = 0; i < name.size(); ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            all |= c;
            folded[i] = char(FoldByte(c));
        }
        if (all < 0x80)
            return std::hash<std::string_view>{}(std::string_view(folded, name.size()));
    }
    return std::hash<std::string_view>{}(FoldName(name));
}
