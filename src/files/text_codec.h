#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vrk {

// Item files are Windows-1252 on disk. A character the code page cannot hold is written as
// "?", the way Windows does it: ICU's own substitute (0x1A) is end-of-file to DOS-era tools.
class Windows1252 {
public:
    Windows1252();
    QByteArray encode(QStringView text);
    QString decode(QByteArrayView bytes);

private:
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

} // namespace vrk
