// Reading and writing pilot files, each beside its floor: the same bytes moved by Qt alone
// (QBuffer in memory, QFile on disk, and QSaveFile for the replace-safely write that every
// file of the program gets). At the end the run prints each pilot case against its floor; the
// target is within 2x of plain QFile.
#include "files/pilot_record.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

using namespace vrk;

namespace {

// A pilot as the editor writes them: every text filled, some flags set.
PilotRecord typical_pilot()
{
    PilotRecord r;
    r.robot = QStringLiteral("Spindrel");
    r.quote = QStringLiteral("You will not see the next round");
    r.name = QStringLiteral("Zoë Kranich");
    r.wins = QStringLiteral("12");
    r.losses = QStringLiteral("3");
    // The factor 7 divides 63, so the texts cycle through nine numbers from 1 to 57: item 6 gives
    // 42 % 63 + 1 = 43, item 8 gives 57 and item 9 starts again at 1. Each text is therefore one
    // or two digits long.
    for (int item = 6; item <= 30; ++item)
        text_item(r, item) = QString::number(item * 7 % 63 + 1);
    r.money = QStringLiteral("25000");
    r.forget = 150;
    r.required_fighter = QStringLiteral("Mirrex");
    r.secret = 1;
    r.required_vitality_on = 1;
    r.photo_filename = QStringLiteral("C:\\Vorrkan\\photos\\zoe.pcx");
    r.photo_number = QStringLiteral("4");
    r.sex = QStringLiteral("Female");
    // Sets one enhancement for every second robot, in a column that moves with the robot: robot 0
    // gets column 0, robot 2 column 2, robot 4 column 1, robot 6 column 0 again.
    for (int robot = 0; robot < robot_count; robot += 2)
        r.enhancement[robot][robot % 3] = 1;
    return r;
}

// Built at the first call and shared by the write cases, so that filling the record is not charged
// to each iteration.
const PilotRecord& pilot()
{
    static const PilotRecord record = typical_pilot();
    return record;
}

// The record as write_pilot_file() serializes it. The floors move these very bytes, so a pilot
// case and its floor handle the same amount of data. A failed write aborts the run, since without
// the bytes there is nothing to compare.
const QByteArray& pilot_bytes()
{
    static const QByteArray bytes = [] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!write_pilot_file(buffer, pilot()))
            std::abort();
        return buffer.data();
    }();
    return bytes;
}

// One temporary directory for all file cases. It is static because the cases run one after another
// and the files must outlast each of them; its destructor removes the directory when the program
// exits.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the file for the read cases at the first call and returns only its path afterwards. The
// QFile is closed when the lambda ends, so the bytes are flushed before a case opens the path. A
// short write aborts too, as a truncated file would distort the read times.
QString pilot_path()
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("read.plr"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly) || file.write(pilot_bytes()) != pilot_bytes().size())
            std::abort();
        return p;
    }();
    return path;
}

void count_bytes(benchmark::State& state)
{
    // Must be called after the loop, when iterations() holds the final count. It counts the whole
    // file per iteration, also for read_pilot_values(), whatever number of values was asked for.
    state.SetBytesProcessed(state.iterations() * pilot_bytes().size());
}

// --- memory ------------------------------------------------------------------------------

void read_floor_memory(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer buffer;
        // QByteArray is implicitly shared, so this hands over the bytes without copying them; the
        // copy being measured is the one made by readAll().
        buffer.setData(pilot_bytes());
        buffer.open(QIODevice::ReadOnly);
        QByteArray bytes = buffer.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
    count_bytes(state);
}
BENCHMARK(read_floor_memory);

void read_pilot_memory(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(pilot_bytes());
        buffer.open(QIODevice::ReadOnly);
        Result<PilotRecord> record = read_pilot_file(buffer, QStringLiteral("bench.plr"));
        // SkipWithError() does not leave the loop body, so the rest of this pass still runs. The
        // run is then marked as failed, and FloorReporter keeps its time out of the comparison.
        if (!record)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(&record);
    }
    count_bytes(state);
}
BENCHMARK(read_pilot_memory);

void write_floor_memory(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        buffer.write(pilot_bytes());
        benchmark::DoNotOptimize(buffer.data().data());
    }
    count_bytes(state);
}
BENCHMARK(write_floor_memory);

void write_pilot_memory(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!write_pilot_file(buffer, pilot()))
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(buffer.data().data());
    }
    count_bytes(state);
}
BENCHMARK(write_pilot_memory);

// --- files -------------------------------------------------------------------------------

void read_floor_file(benchmark::State& state)
{
    // Fetched before the loop, so that creating the file at the first call is not timed.
    const QString path = pilot_path();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("open failed");
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.data());
    }
    count_bytes(state);
}
BENCHMARK(read_floor_file);

void read_pilot_file_from_disk(benchmark::State& state)
{
    const QString path = pilot_path();
    for (auto _ : state) {
        // This overload takes the path, so opening the file is timed as part of the call, just as
        // the floor opens its QFile in every iteration.
        Result<PilotRecord> record = read_pilot_file(path);
        if (!record)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(&record);
    }
    count_bytes(state);
}
BENCHMARK(read_pilot_file_from_disk);

// What Add pilot and the export read.
void read_pilot_values_from_disk(benchmark::State& state)
{
    const QString path = pilot_path();
    const int count = int(state.range(0));
    for (auto _ : state) {
        Result<QList<ItemValue>> values = read_pilot_values(path, count);
        if (!values)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(&values);
    }
    count_bytes(state);
}
// Each argument becomes part of the case's name, as in "read_pilot_values_from_disk/92".
// print_comparison() looks the cases up by these names, so its "/57" entry matches only while
// checked_by_add_pilot is 57; change both together.
BENCHMARK(read_pilot_values_from_disk)->Arg(pilot_items::checked_by_add_pilot)->Arg(92);

void write_floor_file(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("floor.plr"));
    for (auto _ : state) {
        // The file object lives for one iteration, so its destructor's flush and close are timed
        // with the write.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(pilot_bytes()) != pilot_bytes().size())
            state.SkipWithError("write failed");
    }
    count_bytes(state);
}
BENCHMARK(write_floor_file);

void write_floor_save_file(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("floor_saved.plr"));
    for (auto _ : state) {
        QSaveFile file(path);
        // The order matters: commit() runs only after a complete write and puts the temporary file
        // in the place of the target. Without it the destructor would discard what was written.
        if (!file.open(QIODevice::WriteOnly) || file.write(pilot_bytes()) != pilot_bytes().size() ||
            !file.commit())
            state.SkipWithError("write failed");
    }
    count_bytes(state);
}
BENCHMARK(write_floor_save_file);

void write_pilot_file_to_disk(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("written.plr"));
    for (auto _ : state) {
        if (!write_pilot_file(path, pilot()))
            state.SkipWithError("write failed");
    }
    count_bytes(state);
}
BENCHMARK(write_pilot_file_to_disk);

// --- the comparison ----------------------------------------------------------------------

// Prints the usual table, then each pilot case as a multiple of its floor.
class FloorReporter : public benchmark::ConsoleReporter {
public:
    // Colours only for a terminal, so that saved runs read cleanly.
    FloorReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Keeps only measured runs: aggregates such as a mean or median are passed over, and so
        // are failed runs. When a case is repeated under the same name, its last repetition
        // replaces the earlier ones.
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        // The base class still prints the usual table; without this call the run would show only
        // the comparison.
        ConsoleReporter::ReportRuns(runs);
    }

    // Returns false when a case missed its target.
    bool print_comparison() const
    {
        struct Pair {
            const char* what;
            const char* measured;
            const char* floor;
            double target; // 0: shown, not judged
        };
        // The names must equal the registered benchmark names exactly, arguments included, as a
        // pair with an unknown name is left out without a message. Writing to disk is listed
        // twice, against plain QFile and against QSaveFile.
        const Pair pairs[] = {
            {"read from a file", "read_pilot_file_from_disk", "read_floor_file", 2},
            {"Add pilot's read", "read_pilot_values_from_disk/57", "read_floor_file", 2},
            {"export's read", "read_pilot_values_from_disk/92", "read_floor_file", 2},
            {"write to a file", "write_pilot_file_to_disk", "write_floor_file", 2},
            {"write to a file", "write_pilot_file_to_disk", "write_floor_save_file", 2},
            {"read from memory", "read_pilot_memory", "read_floor_memory", 0},
            {"write to memory", "write_pilot_memory", "write_floor_memory", 0},
        };
        bool all_met = true;
        std::printf("\n%-18s %-32s %-24s %8s  %s\n", "case", "pilot", "floor", "ratio", "target");
        for (const Pair& pair : pairs) {
            const auto measured = m_times.find(pair.measured);
            const auto floor = m_times.find(pair.floor);
            // A case may have no time because a filter left it out or because it failed. The check
            // on the floor also prevents a division by zero. Skipped pairs leave all_met as it
            // was, so a run without any complete pair returns true.
            if (measured == m_times.end() || floor == m_times.end() || floor->second <= 0)
                continue;
            const double ratio = measured->second / floor->second;
            // A pair with target 0 always counts as met. For the others, 30 against a floor of 20
            // gives 1.5 and meets a target of 2, while 50 against 20 gives 2.5 and misses it.
            const bool met = pair.target == 0 || ratio <= pair.target;
            all_met = all_met && met;
            std::printf("%-18s %-32s %-24s %7.2fx  %s\n", pair.what, pair.measured, pair.floor,
                        ratio,
                        pair.target == 0 ? "(shown only)"
                        : met            ? "within 2x"
                                         : "MISSED 2x");
        }
        return all_met;
    }

private:
    // Adjusted real time per iteration by benchmark name. The ratios need both times in the same
    // unit, which holds while no case here sets a unit of its own.
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Initialize() removes the flags it knows from argv, so whatever is left afterwards is
    // reported as unrecognized and ends the program with 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, which fills the reporter's times through ReportRuns().
    reporter.print_comparison();
    benchmark::Shutdown();
    return 0;
}
