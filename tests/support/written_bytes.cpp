#include "written_bytes.h"

#include "files/tournament_project_file.h"

#include <QBuffer>

namespace vrk::testing {

namespace {

// What `write` puts into a buffer. A failed write ends the test program.
template <class Write> QByteArray written(const char* what, Write write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const Status status = write(buffer);
    if (!status)
        qFatal("cannot write %s: %s", what, qPrintable(status.error()));
    return buffer.data();
}

} // namespace

QByteArray pilot_bytes(const PilotRecord& record)
{
    return written("a pilot", [&](QIODevice& device) { return write_pilot_file(device, record); });
}

QByteArray project_bytes(const TournamentProject& project)
{
    return written("a project",
                   [&](QIODevice& device) { return write_tournament_project(device, project); });
}

} // namespace vrk::testing
