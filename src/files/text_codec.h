#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace vrk {

// Item files are Windows-1252 on disk. A character the code page cannot hold is written as
// "?", the way Windows does it: ICU's own substitute (0x1A) is end-of-file to DOS-era tools.
class Windows1252 {
public:
    Windows1252();
    QByteArray encode(QStringView text);
    // The same bytes as encode(), added to the end of `out`.
    void encode_into(QByteArray& out, QStringView text);
    QString decode(QByteArrayView bytes);
    // True when every character of `text` has a byte of its own in the code page.
    static bool can_hold(QStringView text);
    // Fails when `text` has a character the code page cannot hold; the message names the first
    // one, for a sentence such as "\"Name\" contains ...": the file would give back "?".
    static Status check_holds(QStringView text);

private:
    // Opened on first use: most texts are plain ASCII and never need it.
    QStringEncoder& encoder();

    std::optional<QStringEncoder> m_encoder;
};

} // namespace vrk
