// Replaces one file with the given text, as a save does, for tests that make the system calls
// beneath it fail (strace): says on standard error why the save failed.
#include "files/item_file.h"

#include <cstdio>

using namespace vrk;

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: replacement_writer FILE TEXT\n", stderr);
        return 2;
    }
    const Status written =
        write_files_atomically({{QString::fromLocal8Bit(argv[1]), QByteArray(argv[2])}});
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error()));
        return 1;
    }
    return 0;
}
