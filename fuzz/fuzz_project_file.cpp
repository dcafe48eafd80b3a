// The tournament project reader on any bytes, counts and lengths that lie included: whatever it
// reads must write back and read again to the same bytes.
#include "files/tournament_project_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

using namespace vrk;

namespace {

QByteArray written(const TournamentProject& project)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!write_tournament_project(buffer, project))
        return {};
    return buffer.data();
}

Result<TournamentProject> read(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read_tournament_project(buffer, QStringLiteral("fuzz.tor"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto project = read(bytes);
    if (!project) {
        if (project.error().isEmpty())
            std::abort(); // every failure explains itself
        return 0;
    }
    if (project.value().pilot_paths.size() > project_file::max_pilots)
        std::abort();
    // Values the format cannot give back are refused on writing; everything else must survive.
    if (!check_tournament_project_storable(project.value()).ok())
        return 0;
    const QByteArray first = written(project.value());
    if (first.isEmpty())
        std::abort();
    const auto again = read(first);
    if (!again || written(again.value()) != first)
        std::abort();
    return 0;
}
