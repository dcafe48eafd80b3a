// Runs on a tiny file system, filled up: saving a pilot there must fail and keep the old file.
#include "files/pilot_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace vrk;

// Takes one argument, a folder on the file system that is to run full, and returns 2 for wrong
// usage, 1 with a line on standard error when a check fails, and 0 when both saves were refused as
// expected. The old files have to exist before the filler takes the room, since their contents are
// what the later checks compare with.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: full_disk_writer FOLDER\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString path = dir.filePath(QStringLiteral("old.plr"));
    if (!write_pilot_file(path, PilotRecord{})) {
        std::fputs("could not write the first file\n", stderr);
        return 1;
    }
    QFile old(path);
    old.open(QIODevice::ReadOnly);
    const QByteArray before = old.readAll();
    old.close();

    // Old versions of two files that will be replaced together further down.
    const QString small = dir.filePath(QStringLiteral("pair.pic"));
    const QString large = dir.filePath(QStringLiteral("pair.trn"));
    for (const QString& name : {small, large}) {
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        file.write("OLD");
    }

    // Fill the rest of the file system.
    QFile filler(dir.filePath(QStringLiteral("filler")));
    // Unbuffered, so that each block goes to the system at once and a full disk shows in the
    // result of write() instead of staying hidden in QFile's buffer.
    filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const QByteArray block(512, 'f');
    // Ends at the first block that is written short or not at all (-1).
    while (filler.write(block) == block.size()) {
    }
    filler.close();

    PilotRecord changed;
    // Differs from the empty record saved first, so a replaced file would show in the comparison
    // of the bytes.
    changed.name = QStringLiteral("A much longer name than before, to need more room");
    const Status status = write_pilot_file(path, changed);
    old.open(QIODevice::ReadOnly);
    const QByteArray after = old.readAll();
    if (status.ok()) {
        std::fputs("a write to a full disk was reported as success\n", stderr);
        return 1;
    }
    if (after != before) {
        std::fputs("the old file changed\n", stderr);
        return 1;
    }
    if (!status.error().contains(QStringLiteral("No space left on device"))) {
        std::fprintf(stderr, "the message does not give the reason: %s\n",
                     qPrintable(status.error()));
        return 1;
    }
    std::printf("refused as it should be: %s\n", qPrintable(status.error()));

    // Two files replaced together: the first fits, the second does not, so neither changes.
    QFile::remove(filler.fileName());
    // Relies on the room freed by the filler being less than the 64 KiB asked for pair.trn.
    const Status pair = write_files_atomically(
        {{small, QByteArray(100, 'p')}, {large, QByteArray(64 * 1024, 't')}});
    // The contents are compared before the status, so a changed file is named even when the call
    // reported a failure.
    for (const QString& name : {small, large}) {
        QFile file(name);
        file.open(QIODevice::ReadOnly);
        const QByteArray now = file.readAll();
        if (now != "OLD") {
            std::fprintf(stderr, "%s changed although its partner could not be written\n",
                         qPrintable(name));
            return 1;
        }
    }
    if (pair.ok()) {
        std::fputs("a pair that did not fit was reported as written\n", stderr);
        return 1;
    }
    std::printf("pair refused as it should be: %s\n", qPrintable(pair.error()));
    return 0;
}
