#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

namespace vrk {

// Item files are Windows-1252 on disk. A character the code page cannot hold is written as
// "?", the way Windows does it (0x1A, a converter's usual substitute, is end-of-file to DOS-era
// tools). The code page is a table of 256 characters kept here: the platform's converter (ICU)
// gives the same characters, and loading it would cost a reader more than a megabyte.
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
};

} // namespace vrk
