#pragma once

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

namespace vrk {

// A picture as read for showing: scaled to fit a box, or why it cannot be shown.
struct LoadedPicture {
    QImage image;    // null when the picture cannot be shown
    QSize full_size; // the picture's own size in pixels, when it could be read
    QString problem; // why it cannot be shown: "not a picture the editor can read"
    bool ok() const { return !image.isNull(); }
};

// Reads the picture at `path` (PCX and the other formats SDL2_image knows) and scales it to fit
// `box`, keeping its proportions: a small one is enlarged in whole steps, so its pixels stay
// sharp. Safe to call off the user-interface thread; starts no video.
LoadedPicture read_picture(const QString& path, QSize box);

// The same, on a thread of the global pool.
QFuture<LoadedPicture> load_picture(const QString& path, QSize box);

// The size a `full` picture is shown at in `box`.
QSize fitted_size(QSize full, QSize box);

} // namespace vrk
