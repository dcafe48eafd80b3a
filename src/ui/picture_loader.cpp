#include "picture_loader.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <SDL_image.h>
#include <SDL_thread.h>

#include <algorithm>
#include <memory>

namespace vrk {
namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The reader's own words, turned into the user's.
QString problem_of(const QString& sdl_error)
{
    if (sdl_error.contains(QLatin1String("truncated"), Qt::CaseInsensitive) ||
        sdl_error.contains(QLatin1String("premature"), Qt::CaseInsensitive))
        return QStringLiteral("the file is cut short");
    if (sdl_error.contains(QLatin1String("Couldn't open"), Qt::CaseInsensitive))
        return QStringLiteral("the file cannot be opened");
    return QStringLiteral("not a picture the editor can read");
}

// Every `step`-th pixel of `source`, `size` of them: a huge picture is thinned before it is
// smoothed, so it is never turned into 32-bit pixels whole.
QImage thinned(const QImage& source, QSize size)
{
    QImage out(size, source.format());
    out.setColorTable(source.colorTable());
    const int depth = source.depth() / 8;
    for (int y = 0; y < size.height(); ++y) {
        const int sy = int(qint64(y) * source.height() / size.height());
        const uchar* in = source.constScanLine(sy);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int sx = int(qint64(x) * source.width() / size.width());
            std::copy_n(in + qsizetype(sx) * depth, depth, line + qsizetype(x) * depth);
        }
    }
    return out;
}

// The surface's pixels as a QImage that shares them: 8-bit pictures keep their palette.
QImage wrapped(SDL_Surface& surface)
{
    const SDL_PixelFormat& format = *surface.format;
    if (format.BitsPerPixel == 8 && format.palette) {
        QImage image(static_cast<const uchar*>(surface.pixels), surface.w, surface.h, surface.pitch,
                     QImage::Format_Indexed8);
        QList<QRgb> colours(256, qRgb(0, 0, 0));
        for (int i = 0; i < std::min(format.palette->ncolors, 256); ++i) {
            const SDL_Color& c = format.palette->colors[i];
            colours[i] = qRgb(c.r, c.g, c.b);
        }
        image.setColorTable(colours);
        return image;
    }
    return QImage(static_cast<const uchar*>(surface.pixels), surface.w, surface.h, surface.pitch,
                  QImage::Format_RGBA8888);
}

} // namespace

QSize fitted_size(QSize full, QSize box)
{
    if (full.isEmpty() || box.isEmpty())
        return {};
    if (full.width() <= box.width() && full.height() <= box.height()) {
        const int factor =
            std::max(1, std::min(box.width() / full.width(), box.height() / full.height()));
        return full * factor;
    }
    return full.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
}

LoadedPicture read_picture(const QString& path, QSize box)
{
    // SDL keeps its error text per thread; the pool's threads are not SDL's, so nothing else
    // would free it when they end.
    const struct ThreadCleanup {
        ~ThreadCleanup() { SDL_TLSCleanup(); }
    } cleanup;
    // The readers SDL2_image loads lazily are loaded once, before two threads could race to.
    [[maybe_unused]] static const int formats =
        IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_TIF | IMG_INIT_WEBP);
    LoadedPicture result;
    const QByteArray file = QFile::encodeName(path);
    SDL_RWops* stream = SDL_RWFromFile(file.constData(), "rb");
    if (!stream) {
        result.problem = QStringLiteral("the file cannot be opened");
        return result;
    }
    // The suffix tells the formats that have no mark of their own (TGA).
    const QByteArray type = QFileInfo(path).suffix().toUpper().toLatin1();
    Surface surface(IMG_LoadTyped_RW(stream, 1, type.constData()));
    if (!surface) {
        result.problem = problem_of(QString::fromUtf8(IMG_GetError()));
        return result;
    }
    if (!(surface->format->BitsPerPixel == 8 && surface->format->palette)) {
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!surface) {
            result.problem = QStringLiteral("not enough memory to show it");
            return result;
        }
    }
    if (SDL_MUSTLOCK(surface.get()))
        SDL_LockSurface(surface.get());
    QImage image = wrapped(*surface);
    result.full_size = image.size();
    const QSize shown = fitted_size(image.size(), box);
    if (shown.isEmpty()) {
        result.problem = QStringLiteral("the picture has no pixels");
        return result;
    }
    if (shown.width() >= image.width()) {
        result.image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
    } else {
        // Thinned to twice the size shown, then smoothed: as good to the eye, and quick.
        const QSize twice = (shown * 2).boundedTo(image.size());
        if (twice != image.size())
            image = thinned(image, twice);
        result.image = image.convertToFormat(QImage::Format_ARGB32)
                           .scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The pixels are the surface's until copied: the result owns its own.
    result.image.detach();
    if (SDL_MUSTLOCK(surface.get()))
        SDL_UnlockSurface(surface.get());
    return result;
}

QFuture<LoadedPicture> load_picture(const QString& path, QSize box)
{
    return QtConcurrent::run([path, box] { return read_picture(path, box); });
}

} // namespace vrk
