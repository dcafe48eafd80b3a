#include "text_codec.h"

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

Windows1252::Windows1252()
    : m_encoder("windows-1252"), m_decoder("windows-1252")
{
    Q_ASSERT_X(m_encoder.isValid() && m_decoder.isValid(), "Windows1252",
               "this Qt build lacks the windows-1252 codec");
}

QByteArray Windows1252::encode(QStringView text)
{
    // Plain ASCII is the same in every code page involved; skip the converter for it.
    if (is_ascii(text))
        return text.toLatin1();

    m_encoder.resetState();
    QByteArray bytes = m_encoder.encode(text);
    if (!m_encoder.hasError())
        return bytes;
    m_encoder.resetState();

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

QString Windows1252::decode(QByteArrayView bytes)
{
    if (is_ascii(bytes))
        return QString::fromLatin1(bytes);
    m_decoder.resetState();
    return m_decoder.decode(bytes);
}

} // namespace vrk
