// The pilots table at 32767 pilots: the first screen of rows and every row read (targets:
// 100 ms and 0.5 s), the longest time the user-interface thread handles no event meanwhile
// (under 50 ms), sorting a read table by a column (100 ms), the find box filtering per key
// (50 ms), and the memory the rows hold (at most 64 MiB). Run with a display (xvfb-run) or
// QT_QPA_PLATFORM=offscreen. Exits 1 when a figure misses its target: the table's opening by
// the median of its repetitions, a sort by the median of its runs, the find box by its slowest
// key.
#include "document/pilot_roles.h"
#include "document/pilot_table_model.h"
#include "document/pilot_table_proxy.h"
#include "files/pilot_record.h"
#include "pilot_table/pilot_table_window.h"
#include "support/targets.h"
#include "ui/desktop.h"
#include "ui/settings.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QStringListModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

constexpr int pilot_count = 32767;

using bench::require;

class PathList : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        return QStringListModel::data(index, role == PilotPathRole ? Qt::DisplayRole : role);
    }
};

// No dialog is ever shown here.
class SilentDesktop final : public Desktop {
public:
    QMessageBox::StandardButton show_message(QWidget*, const MessageRequest&) override
    {
        return QMessageBox::Ok;
    }
    Result<std::unique_ptr<QProcess>> start_program(const ProgramLaunch&) override
    {
        return Status::failure(QStringLiteral("no programs"));
    }

protected:
    std::optional<QString> run_file_dialog(QWidget*, const FileDialog&, FileDialogMode) override
    {
        return std::nullopt;
    }
};

// 32767 pilot files, written once for the whole run.
const QStringList& pilot_files()
{
    static QTemporaryDir folder;
    static const QStringList paths = [] {
        QStringList made;
        for (int number = 0; number < pilot_count; ++number) {
            PilotRecord record;
            record.name = QStringLiteral("Pilot %1").arg(number);
            record.robot = robot_names().at(number % robot_count);
            record.quote = QStringLiteral("You will not see the next round");
            for (int item = 6; item <= 30; ++item)
                text_item(record, item) = QString::number((number * 7 + item) % 63 + 1);
            record.money = QString::number(number * 13 % 50000);
            record.photo_filename = QStringLiteral("C:\\VRK\\PHOTOS\\P%1.PCX").arg(number);
            QBuffer bytes;
            bytes.open(QIODevice::WriteOnly);
            if (!write_pilot_file(bytes, record))
                std::abort();
            const QString path = folder.filePath(QStringLiteral("p%1.plr").arg(number));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data()) != bytes.size())
                std::abort();
            made.append(path);
        }
        return made;
    }();
    return paths;
}

// The longest time between two turns of the event loop.
class EventGaps {
public:
    void restart()
    {
        m_longest = 0;
        m_clock.start();
    }
    void tick()
    {
        m_longest = std::max(m_longest, m_clock.nsecsElapsed());
        m_clock.restart();
    }
    double longest_ms() const { return double(m_longest) / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// The window opened on the list; until every row is read.
void BM_OpenTable(benchmark::State& state)
{
    PathList list(pilot_files());
    QUndoStack undo;
    SilentDesktop desktop;
    MemorySettings settings;
    {
        // The editor has shown its windows before: fonts and styles are loaded.
        PathList one(pilot_files().mid(0, 1));
        PilotTableModel model(&one, &undo);
        PilotTableWindow window(model, &undo, desktop, settings, nullptr);
        window.show();
        while (!model.all_read())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    double first_screen = 0, every_row = 0, longest = 0;
    qsizetype memory = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PilotTableModel model(&list, &undo);
        PilotTableWindow window(model, &undo, desktop, settings, nullptr);
        window.show();
        EventGaps gaps;
        gaps.restart();
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        bool screen_shown = false;
        QEventLoop loop;
        QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
            gaps.tick();
            const QTableView& grid = window.grid();
            const int last_shown = grid.rowAt(grid.viewport()->height() - 1);
            if (!screen_shown && model.is_read(std::max(0, last_shown))) {
                screen_shown = true;
                grid.viewport()->repaint();
                first_screen = std::max(first_screen, double(timer.nsecsElapsed()) / 1e6);
            }
            if (model.all_read())
                loop.quit();
        });
        ticks.start();
        loop.exec();
        every_row = std::max(every_row, double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longest = std::max(longest, gaps.longest_ms());
        memory = model.memory();
    }
    state.counters["first_screen_ms"] = first_screen;
    state.counters["every_row_ms"] = every_row;
    state.counters["longest_gap_ms"] = longest;
    state.counters["rows_MiB"] = double(memory) / (1024.0 * 1024.0);
    bench::require_median("the table's first screen of rows", first_screen, 100);
    bench::require_median("the table's every row read", every_row, 500);
    bench::require_median("the table's longest gap while reading", longest, 50);
    bench::require(state, "the memory the rows hold in MiB", double(memory) / (1024.0 * 1024.0),
                   64);
}
BENCHMARK(BM_OpenTable)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct ReadTable {
    ReadTable() : list(pilot_files()), model(&list, &undo)
    {
        while (!model.all_read())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        proxy.setSourceModel(&model);
    }
    PathList list;
    QUndoStack undo;
    PilotTableModel model;
    PilotTableProxy proxy;
};

ReadTable& read_table()
{
    static ReadTable table;
    return table;
}

// Sorting by a column: a number (Speed, Money), a text (Name), the file.
void BM_SortColumn(benchmark::State& state)
{
    ReadTable& table = read_table();
    const int column = state.range(0) < 0 ? table.model.file_column()
                                          : table.model.column_of_item(int(state.range(0)));
    std::vector<double> times;
    for (auto _ : state) {
        table.proxy.sort(-1);
        QElapsedTimer timer;
        timer.start();
        table.proxy.sort(column, Qt::DescendingOrder);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const std::string label =
        table.model.headerData(column, Qt::Horizontal).toString().toStdString();
    state.SetLabel(label);
    std::sort(times.begin(), times.end());
    require(state, "the median sort by " + label, times.at(times.size() / 2), 100);
}
BENCHMARK(BM_SortColumn)
    ->Arg(pilot_items::item_of(&PilotRecord::speed))
    ->Arg(pilot_items::item_of(&PilotRecord::money))
    ->Arg(pilot_items::item_of(&PilotRecord::name))
    ->Arg(-1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The find box, one key after another: "p", "pi", ... "pilot 123", then back to nothing.
void BM_FindPerKey(benchmark::State& state)
{
    ReadTable& table = read_table();
    table.proxy.sort(-1);
    const QString typed = QStringLiteral("pilot 123");
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        for (int length = 1; length <= typed.size() + 1; ++length) {
            QElapsedTimer timer;
            timer.start();
            table.proxy.set_find_text(length <= typed.size() ? typed.left(length) : QString());
            slowest = std::max(slowest, double(timer.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9 / (typed.size() + 1));
    }
    state.counters["slowest_key_ms"] = slowest;
    require(state, "the find box's slowest key", slowest, 50);
}
BENCHMARK(BM_FindPerKey)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    pilot_files();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exit_status();
}
