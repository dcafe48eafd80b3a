#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace vrk::testing {

// Draws a picture of `size` into `path` with ImageMagick's convert, as `format` ("PCX" gives
// an 8-bit RLE PCX with a palette, "PCX24" one of 24 bits, otherwise convert's own format
// names: "PNG"). Returns why it could not, or nothing.
std::optional<QString> make_picture(const QString& path, QSize size,
                                    const QString& format = QStringLiteral("PCX"));
// Why pictures cannot be made here (no convert), or nothing.
std::optional<QString> pictures_missing();

} // namespace vrk::testing
