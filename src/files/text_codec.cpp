#include "text_codec.h"

#include <array>
#include <bitset>
#include <new>

namespace vrk {
namespace {

bool is_ascii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool is_ascii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

Windows1252::Windows1252() = default;

QStringEncoder& Windows1252::encoder()
{
    if (!m_encoder) {
        m_encoder.emplace("windows-1252");
        Q_ASSERT_X(m_encoder->isValid(), "Windows1252",
                   "this Qt build lacks the windows-1252 codec");
        // Qt has the codec, so only memory can be short: better no text than empty bytes.
        if (!m_encoder->isValid()) {
            m_encoder.reset();
            throw std::bad_alloc();
        }
    }
    return *m_encoder;
}

void Windows1252::encode_into(QByteArray& out, QStringView text)
{
    if (!is_ascii(text)) {
        out.append(encode(text));
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* bytes = out.data() + start;
    for (QChar c : text)
        *bytes++ = static_cast<char>(c.unicode());
}

QByteArray Windows1252::encode(QStringView text)
{
    // Plain ASCII is the same in every code page involved; skip the converter for it.
    if (is_ascii(text))
        return text.toLatin1();

    QStringEncoder& converter = encoder();
    converter.resetState();
    QByteArray bytes = converter.encode(text);
    if (!converter.hasError())
        return bytes;
    converter.resetState();

    // Single-byte code page: one output byte per code point, so substitutes can be found by
    // position and replaced with "?".
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size() && out < bytes.size(); ++i, ++out) {
        char32_t code_point = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code_point = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (bytes[out] == '\x1a' && code_point != 0x1a)
            bytes[out] = '?';
    }
    return bytes;
}

namespace {

// The code page is one byte per character and has no state, so the converter's answer for each
// byte on its own, asked once, is its answer for every text.
const std::array<char16_t, 256>& characters()
{
    static const std::array<char16_t, 256> table = [] {
        QStringDecoder converter("windows-1252");
        Q_ASSERT_X(converter.isValid(), "Windows1252",
                   "this Qt build lacks the windows-1252 codec");
        if (!converter.isValid())
            throw std::bad_alloc(); // only memory can be short; made again on the next use
        std::array<char16_t, 256> characters{};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            converter.resetState();
            const QString decoded = converter.decode(QByteArrayView(&c, 1));
            characters[byte] = decoded.size() == 1 ? decoded.front().unicode() : char16_t(0xfffd);
        }
        return characters;
    }();
    return table;
}

} // namespace

QString Windows1252::decode(QByteArrayView bytes)
{
    if (is_ascii(bytes))
        return QString::fromLatin1(bytes);
    const auto& table = characters();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes)
        *out++ = QChar(table[static_cast<unsigned char>(c)]);
    return text;
}

bool Windows1252::can_hold(QStringView text)
{
    static const std::bitset<0x10000> held = [] {
        std::bitset<0x10000> set;
        for (char16_t c : characters())
            set.set(c);
        return set;
    }();
    for (QChar c : text) {
        if (!held.test(c.unicode()))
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
