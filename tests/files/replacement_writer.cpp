// Replaces one file with the given text, as a save does, for tests that make the system calls
// beneath it fail (strace): says on standard error why the save failed.
//   replacement_writer FILE TEXT
//   replacement_writer --large FILE MIB   MIB mebibytes, a mebibyte at a time, pausing after
//                                         every four (the syncs of a large file made while it is
//                                         written then come one by one, after each pause)
#include "files/file_replacement.h"
#include "files/item_file.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vrk;

namespace {

Status write_large(const QString& target, int mebibytes)
{
    FileReplacement file(target);
    if (Status opened = file.open(); !opened)
        return opened;
    const QByteArray mebibyte(1 << 20, 'x');
    for (int i = 1; i <= mebibytes; ++i) {
        if (file.device().write(mebibyte) != mebibyte.size())
            return file.write_failure(file.device().errorString());
        if (i % 4 == 0)
            QThread::msleep(400);
    }
    return commit_replacements({&file});
}

} // namespace

int main(int argc, char* argv[])
{
    Status written = Status::success();
    if (argc == 4 && std::strcmp(argv[1], "--large") == 0) {
        written = write_large(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    } else if (argc == 3) {
        written = write_files_atomically({{QString::fromLocal8Bit(argv[1]), QByteArray(argv[2])}});
    } else {
        std::fputs("usage: replacement_writer FILE TEXT | --large FILE MIB\n", stderr);
        return 2;
    }
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error()));
        return 1;
    }
    return 0;
}
