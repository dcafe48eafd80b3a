// Showing a picture in the preview of a shown window: the longest time the user-interface thread
// handles no event from the name's change until the picture is in place (target: under 50 ms),
// for a picture of 1 x 1 and one of 10000 x 10000 pixels, each an 8-bit RLE PCX, judged by the
// longest of its rounds. Exits 1 when either misses it.
#include "support/targets.h"
#include "ui/picture_preview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void put16(QByteArray& bytes, int at, int value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char((value >> 8) & 0xff);
}

// An 8-bit RLE PCX of `width` x `height` with a palette: squares of 100 pixels in 256 grays.
bool write_pcx(const QString& path, int width, int height)
{
    QByteArray header(128, '\0');
    header[0] = 0x0a; // the PCX mark
    header[1] = 5;    // version 3.0, with a palette at the end
    header[2] = 1;    // RLE
    header[3] = 8;    // bits per pixel
    put16(header, 8, width - 1);
    put16(header, 10, height - 1);
    put16(header, 12, 72);
    put16(header, 14, 72);
    header[65] = 1; // one plane
    const int line = width + (width & 1);
    put16(header, 66, line);
    put16(header, 68, 1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(header);
    QByteArray row;
    for (int y = 0; y < height; ++y) {
        row.clear();
        for (int x = 0; x < line;) {
            const auto value = char(((x / 100) + (y / 100)) & 0xff);
            const int run = std::min({63, line - x, 100 - x % 100});
            row.append(char(0xc0 | run));
            row.append(value);
            x += run;
        }
        file.write(row);
    }
    QByteArray palette(769, '\0');
    palette[0] = 0x0c;
    for (int i = 0; i < 256; ++i)
        palette[1 + 3 * i] = palette[2 + 3 * i] = palette[3 + 3 * i] = char(i);
    file.write(palette);
    return file.error() == QFile::NoError;
}

void BM_PreviewLongestGap(benchmark::State& state)
{
    const int side = int(state.range(0));
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.pcx"));
    if (!write_pcx(picture, side, side)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    QWidget window;
    auto* preview = new vrk::PicturePreview({220, 165}, QStringLiteral("picture"), &window);
    window.resize(preview->size());
    window.show();

    QElapsedTimer clock;
    qint64 last_ns = 0;
    qint64 longest_ns = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QEventLoop loop;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest_ns = std::max(longest_ns, now - last_ns);
        last_ns = now;
    });
    QObject::connect(preview, &vrk::PicturePreview::picture_shown, &loop, [&] {
        if (!preview->busy())
            loop.quit();
    });
    std::vector<double> longest;
    for (auto _ : state) {
        // Each round names the file anew, as typing its last letter does.
        QTimer::singleShot(0, &loop, [&] {
            clock.start();
            last_ns = longest_ns = 0;
            preview->show_picture(picture);
        });
        ticks.start();
        loop.exec();
        ticks.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        longest.push_back(double(longest_ns) / 1e6);
        if (preview->picture_label()->pixmap().isNull())
            state.SkipWithError(qPrintable(preview->note_label()->text()));
    }
    const double longest_gap_ms = *std::max_element(longest.begin(), longest.end());
    state.counters["longest_gap_ms"] = longest_gap_ms;
    state.counters["pixels"] = double(side) * side;
    vrk::bench::require(state, "the preview's longest gap", longest_gap_ms, 50);
}
BENCHMARK(BM_PreviewLongestGap)
    ->Arg(1)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return vrk::bench::exit_status();
}
