// The main window's list at 32767 pilots beside a bare model/view list of as many paths: File
// "Load" until painted, all names shown, Alt+Down, Remove, Add of 1000 (from 31767 to 32767),
// a relink of every entry.
// Each pair takes turns, so that both see the same machine load. The counters give each one's
// milliseconds, their ratio (target: at most 2), the Load's longest stall of the window (target:
// 50 ms) and, under bench/support/with_accessibility_bus.sh, the longest wait for an answer on
// the accessibility bus while the command ran.
#include "support/accessibility_probe.h"
#include "support/fixed_desktop.h"
#include "support/targets.h"

#include "document/pilot_list_model.h"
#include "document/tournament_document.h"
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "shell/main_window.h"
#include "ui/desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace vrk;

namespace {

constexpr int pilots = project_file::max_pilots;
constexpr int added = 1000;

using bench::require;

// 32767 small pilot files and a project listing them, written once.
struct Tournament {
    QTemporaryDir dir;
    QString project;
    QStringList paths;

    Tournament()
    {
        const QDir folder(dir.path());
        folder.mkpath(QStringLiteral("pilots"));
        for (int number = 0; number < pilots; ++number) {
            PilotRecord pilot;
            pilot.name = QStringLiteral("Pilot number %1").arg(number);
            pilot.robot = robot_names().at(number % robot_count);
            const QString path = folder.filePath(
                QStringLiteral("pilots/pilot%1.plr").arg(number, 5, 10, QChar(u'0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !write_pilot_file(file, pilot))
                qFatal("cannot write the pilots");
            paths.append(path);
        }
        project = folder.filePath(QStringLiteral("cup.tor"));
        if (!write_tournament_project(project, {TournamentProperties{}, paths}).ok())
            qFatal("cannot write the project");
    }
};

const Tournament& tournament()
{
    static const Tournament made;
    return made;
}

// Counts the paints of a view's viewport.
class Paints : public QObject {
public:
    explicit Paints(QWidget* viewport) { viewport->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Both lists shown, the probe connected when the bridge is on.
struct Lists {
    bench::FixedDesktop desktop{tournament().project};
    MainWindow window{desktop};
    QListView* list = nullptr;
    QStringListModel bare_model;
    QListView bare;
    std::unique_ptr<Paints> list_paints;
    std::unique_ptr<Paints> bare_paints;
    bench::AccessibilityProbe probe;
    bool probing = false;
    double window_reply_ms = 0;
    double bare_reply_ms = 0;
    double window_ms = 0;
    double bare_ms = 0;
    double longest_stall_ms = 0;
    int runs = 0;

    Lists()
    {
        bare.setModel(&bare_model);
        bare.setUniformItemSizes(true);
        bare.resize(600, 400);
        bare.show();
        window.show();
        list = window.findChild<QListView*>(QStringLiteral("List1"));
        list_paints = std::make_unique<Paints>(list->viewport());
        bare_paints = std::make_unique<Paints>(bare.viewport());
        QApplication::processEvents();
        if (bench::AccessibilityProbe::wanted()) {
            probing = probe.connect_to_bus();
            if (!probing)
                qWarning("accessibility probe: %s", qPrintable(probe.problem()));
        }
    }

    // Runs `command` from the event loop and waits until `paints` has grown; the milliseconds
    // until then, the command's own time (the window's stall) and the probe's longest reply.
    template <class Command> double until_painted(Paints& paints, Command command, double& reply)
    {
        if (probing)
            probe.start();
        QElapsedTimer clock;
        clock.start();
        const int before = paints.count;
        qint64 stall_ns = 0;
        QTimer::singleShot(0, [&] {
            QElapsedTimer own;
            own.start();
            command();
            stall_ns = own.nsecsElapsed();
        });
        while (paints.count == before || stall_ns == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        longest_stall_ms = std::max(longest_stall_ms, double(stall_ns) / 1e6);
        if (probing) {
            QApplication::processEvents();
            probe.stop();
            reply = std::max(reply, probe.longest_reply_ms());
        }
        return ms;
    }

    template <class Window, class Bare> void pair(Window window_command, Bare bare_command)
    {
        window_ms += until_painted(*list_paints, window_command, window_reply_ms);
        drain();
        bare_ms += until_painted(*bare_paints, bare_command, bare_reply_ms);
        drain();
        ++runs;
    }

    // What one list left to do after its first paint (a layout, another paint, the buttons'
    // states) is done before the other list's turn, so that neither is charged with it.
    static void drain()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void settle()
    {
        QApplication::processEvents();
        if (window.document().pilot_model()->reading_names()) {
            QEventLoop names;
            QObject::connect(window.document().pilot_model(), &PilotListModel::names_read, &names,
                             &QEventLoop::quit);
            names.exec();
        }
        QApplication::processEvents();
    }

    void fill_both(const QStringList& paths)
    {
        window.document().take_loaded(tournament().project, {TournamentProperties{}, paths});
        bare_model.setStringList(paths);
        settle();
    }

    void select_middle()
    {
        list->setCurrentIndex(list->model()->index(pilots / 2, 0));
        list->scrollTo(list->currentIndex());
        bare.setCurrentIndex(bare_model.index(pilots / 2));
        bare.scrollTo(bare.currentIndex());
        QApplication::processEvents();
    }

    void report(benchmark::State& state, bool with_stall = false) const
    {
        state.counters["window_ms"] = window_ms / runs;
        state.counters["bare_ms"] = bare_ms / runs;
        state.counters["ratio"] = bare_ms > 0 ? window_ms / bare_ms : 0;
        if (with_stall)
            state.counters["longest_stall_ms"] = longest_stall_ms;
        if (probing) {
            state.counters["longest_reply_ms"] = window_reply_ms;
            state.counters["bare_reply_ms"] = bare_reply_ms;
        }
        require(state, "the ratio to the bare list", bare_ms > 0 ? window_ms / bare_ms : 0, 2);
        if (with_stall) {
            require(state, "the longest stall", longest_stall_ms, 50);
            if (probing)
                require(state, "the longest reply", window_reply_ms, 50);
        }
    }
};

// File "Load" of the 32767-pilot project until the list is painted, beside the bare list's
// setStringList(); the longest stall is the Load command's own time on the window's thread.
void BM_GuiLoadPainted(benchmark::State& state)
{
    Lists lists;
    const QStringList& paths = tournament().paths;
    for (auto _ : state) {
        lists.pair([&] { lists.window.choose_project_to_load(); },
                   [&] { lists.bare_model.setStringList(paths); });
        state.PauseTiming();
        lists.window.document().reset();
        lists.bare_model.setStringList({});
        lists.settle();
        state.ResumeTiming();
    }
    lists.report(state, true);
}
BENCHMARK(BM_GuiLoadPainted)->Iterations(7)->Unit(benchmark::kMillisecond);

// From the Load to the last name shown (target: 300 ms); the probe's longest reply meanwhile.
void BM_GuiNamesShown(benchmark::State& state)
{
    Lists lists;
    std::vector<double> times;
    for (auto _ : state) {
        if (lists.probing)
            lists.probe.start();
        QElapsedTimer clock;
        clock.start();
        lists.window.choose_project_to_load();
        lists.settle();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (lists.probing) {
            lists.probe.stop();
            lists.window_reply_ms = std::max(lists.window_reply_ms, lists.probe.longest_reply_ms());
        }
        state.PauseTiming();
        lists.window.document().reset();
        lists.settle();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["names_ms"] = times.at(times.size() / 2);
    require(state, "the median time until all names are shown", times.at(times.size() / 2), 300);
    if (lists.probing)
        state.counters["longest_reply_ms"] = lists.window_reply_ms;
}
BENCHMARK(BM_GuiNamesShown)->Iterations(5)->Unit(benchmark::kMillisecond);

// Alt+Down of the entry in the middle of the full list, beside the bare model's moveRows().
void BM_GuiMoveDown(benchmark::State& state)
{
    Lists lists;
    lists.fill_both(tournament().paths);
    lists.select_middle();
    for (auto _ : state) {
        lists.pair([&] { lists.window.move_selected_pilot(1); },
                   [&] {
                       const int row = lists.bare.currentIndex().row();
                       lists.bare_model.moveRows({}, row, 1, {}, row + 2);
                   });
    }
    lists.report(state);
}
BENCHMARK(BM_GuiMoveDown)->Iterations(21)->Unit(benchmark::kMillisecond);

// Remove pilot of the entry in the middle, beside the bare model's removeRows().
void BM_GuiRemove(benchmark::State& state)
{
    Lists lists;
    lists.fill_both(tournament().paths);
    for (auto _ : state) {
        state.PauseTiming();
        lists.select_middle();
        state.ResumeTiming();
        lists.pair([&] { lists.window.remove_selected_pilot(); },
                   [&] { lists.bare_model.removeRows(lists.bare.currentIndex().row(), 1); });
    }
    lists.report(state);
}
BENCHMARK(BM_GuiRemove)->Iterations(21)->Unit(benchmark::kMillisecond);

// 1000 entries added to 31767, filling the list, beside the bare model's insertRows() and
// setData() of as many; the document's part of Add pilot (the files' own proof is the same
// for any list).
void BM_GuiAdd1000(benchmark::State& state)
{
    Lists lists;
    const QStringList& paths = tournament().paths;
    const QStringList first = paths.mid(0, pilots - added);
    const QStringList last = paths.mid(pilots - added);
    for (auto _ : state) {
        state.PauseTiming();
        lists.fill_both(first);
        state.ResumeTiming();
        lists.pair([&] { lists.window.document().add_pilots(last); },
                   [&] {
                       const int row = lists.bare_model.rowCount();
                       lists.bare_model.insertRows(row, added);
                       for (int at = 0; at < added; ++at)
                           lists.bare_model.setData(lists.bare_model.index(row + at), last.at(at));
                   });
    }
    lists.report(state);
}
BENCHMARK(BM_GuiAdd1000)->Iterations(7)->Unit(benchmark::kMillisecond);

// Every entry relinked at once (the files found in another folder), beside the bare model's
// setData() of as many rows.
void BM_GuiRelinkAll(benchmark::State& state)
{
    Lists lists;
    const QStringList& paths = tournament().paths;
    QStringList moved;
    QList<int> rows;
    for (int row = 0; row < pilots; ++row) {
        moved.append(
            QString(paths.at(row)).replace(QStringLiteral("/pilots/"), QStringLiteral("/found/")));
        rows.append(row);
    }
    for (auto _ : state) {
        state.PauseTiming();
        lists.fill_both(paths);
        state.ResumeTiming();
        lists.pair([&] { lists.window.document().relink(rows, moved, QStringLiteral("Relink")); },
                   [&] {
                       for (int row = 0; row < pilots; ++row)
                           lists.bare_model.setData(lists.bare_model.index(row), moved.at(row));
                   });
    }
    lists.report(state);
}
BENCHMARK(BM_GuiRelinkAll)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exit_status();
}
