// Keeps a recovery copy and dies without a clean end, as a killed editor does.
#include "files/recovery_copy.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace vrk;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: recovery_writer FOLDER PILOT_NAME\n", stderr);
        return 2;
    }
    RecoveryStore store(QString::fromLocal8Bit(argv[1]));
    RecoveryCopy copy;
    copy.changed = QDateTime::currentDateTimeUtc();
    copy.pilot = PilotRecovery{};
    copy.pilot->record.name = QString::fromLocal8Bit(argv[2]);
    if (!store.write(copy)) {
        std::fputs("could not write the copy\n", stderr);
        return 1;
    }
    std::raise(SIGKILL);
    return 1;
}
