#include "text_codec.h"

#include <algorithm>
#include <array>

namespace vrk {
namespace {

bool is_ascii(QByteArrayView bytes)
{
    // No early way out: the compiler makes this loop of the whole line a few vector steps.
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// The characters of bytes 0x80 to 0x9f; five bytes the code page leaves unassigned stand for
// the C1 control of their own number, as the platform's converter has them. Every other byte
// stands for the character of its own number (ASCII and Latin-1).
constexpr std::array<char16_t, 32> from_0x80 = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

char16_t character_of(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xa0 ? from_0x80[byte - 0x80] : char16_t(byte);
}

// The byte of a UTF-16 unit, or -1 when the code page has none.
int byte_of(char16_t c)
{
    if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
        return c;
    const auto* found = std::find(from_0x80.begin(), from_0x80.end(), c);
    return found == from_0x80.end() ? -1 : int(0x80 + (found - from_0x80.begin()));
}

// Characters that a converter drops rather than substitute when the code page lacks them: the
// invisible ones Unicode says to ignore by default (ICU's list).
bool dropped_when_lacking(char32_t c)
{
    return c == 0x00ad || c == 0x034f || c == 0x061c || c == 0x115f || c == 0x1160 ||
           (c >= 0x17b4 && c <= 0x17b5) || (c >= 0x180b && c <= 0x180f) ||
           (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x206f) || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) ||
           c == 0xfeff || c == 0xffa0 || (c >= 0xfff0 && c <= 0xfff8) ||
           (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a) ||
           (c >= 0xe0000 && c <= 0xe0fff);
}

} // namespace

Windows1252::Windows1252() = default;

void Windows1252::encode_into(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* bytes = out.data() + start;
    bool substituted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *bytes++ = static_cast<char>(c);
            continue;
        }
        if (const int byte = byte_of(c); byte >= 0) {
            *bytes++ = static_cast<char>(byte);
            continue;
        }
        // A character the code page lacks gives the substitute 0x1a, as from a converter: a
        // pair of surrogates is one character, a high surrogate at the very end (waiting for
        // its other half) and an invisible character give none.
        substituted = true;
        char32_t code_point = c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == text.size())
                break;
            if (QChar::isLowSurrogate(text[i + 1].unicode()))
                code_point = QChar::surrogateToUcs4(c, text[++i].unicode());
        }
        if (!dropped_when_lacking(code_point))
            *bytes++ = '\x1a';
    }
    out.truncate(bytes - out.constData());
    if (!substituted)
        return;
    // The substitutes become "?", found position by position as they always have been: after
    // a character that gave no byte the positions drift, and the same bytes as ever come out.
    qsizetype at = start;
    for (qsizetype i = 0; i < text.size() && at < out.size(); ++i, ++at) {
        char32_t code_point = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code_point = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (out[at] == '\x1a' && code_point != 0x1a)
            out[at] = '?';
    }
}

QByteArray Windows1252::encode(QStringView text)
{
    QByteArray bytes;
    encode_into(bytes, text);
    return bytes;
}

QString Windows1252::decode(QByteArrayView bytes)
{
    if (is_ascii(bytes))
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes)
        *out++ = QChar(character_of(static_cast<unsigned char>(c)));
    return text;
}

bool Windows1252::can_hold(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 && byte_of(c.unicode()) < 0)
            return false;
    }
    return true;
}

Status Windows1252::check_holds(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (can_hold(text.sliced(i, 1)))
            continue;
        char32_t code_point = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code_point = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        // A character that cannot be shown (a control, a lone surrogate) is told by its code.
        const QString character = text.sliced(i, length).toString();
        const QString code =
            QStringLiteral("U+%1").arg(uint(code_point), 4, 16, QChar(u'0')).toUpper();
        const bool printable = length == 2 || text[i].isPrint();
        const QString shown = printable ? QStringLiteral("\"%1\" (%2)").arg(character, code) : code;
        return Status::failure(
            QStringLiteral("contains %1, which the Windows-1252 code page of the files cannot hold")
                .arg(shown));
    }
    return Status::success();
}

} // namespace vrk
