// The yardstick for the main window's list: a bare model and view of 32767 paths, filled,
// moved and thinned as the editor's list is, timed until painted. Under
// bench/support/with_accessibility_bus.sh each figure also gives the longest wait for an answer on
// the accessibility bus while the command ran.
#include "support/accessibility_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

using namespace vrk;

namespace {

constexpr int pilots = 32767;

const QStringList& paths()
{
    static const QStringList list = [] {
        QStringList made;
        for (int number = 0; number < pilots; ++number)
            made.append(QStringLiteral("/home/player/vorrkan/tournaments/pilots/pilot%1.plr")
                            .arg(number, 5, 10, QChar(u'0')));
        return made;
    }();
    return list;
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

// A shown bare list, and the accessibility probe when the bridge is on.
struct BareList {
    QStringListModel model;
    QListView view;
    std::unique_ptr<Paints> paints;
    bench::AccessibilityProbe probe;
    bool probing = false;

    BareList()
    {
        view.setModel(&model);
        view.setUniformItemSizes(true);
        view.resize(600, 400);
        view.show();
        paints = std::make_unique<Paints>(view.viewport());
        QApplication::processEvents();
        if (bench::AccessibilityProbe::wanted()) {
            probing = probe.connect_to_bus();
            if (!probing)
                qWarning("accessibility probe: %s", qPrintable(probe.problem()));
        }
    }

    // Runs `command` and waits until the view has painted after it; its milliseconds.
    template <class Command> double until_painted(Command command)
    {
        if (probing)
            probe.start();
        QElapsedTimer clock;
        clock.start();
        const int before = paints->count;
        command();
        while (paints->count == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (probing) {
            QApplication::processEvents();
            probe.stop();
        }
        return ms;
    }
};

void report(benchmark::State& state, BareList& list, double longest_reply_ms)
{
    if (list.probing)
        state.counters["longest_reply_ms"] = longest_reply_ms;
}

void BM_BareListFill(benchmark::State& state)
{
    BareList list;
    double longest_reply = 0;
    for (auto _ : state) {
        state.SetIterationTime(list.until_painted([&] { list.model.setStringList(paths()); }) /
                               1e3);
        longest_reply = std::max(longest_reply, list.probe.longest_reply_ms());
        state.PauseTiming();
        list.model.setStringList({});
        QApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, list, longest_reply);
}
BENCHMARK(BM_BareListFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// One entry one place down, as Alt+Down does, in the middle of the full list.
void BM_BareListMoveDown(benchmark::State& state)
{
    BareList list;
    list.model.setStringList(paths());
    list.view.setCurrentIndex(list.model.index(pilots / 2));
    list.view.scrollTo(list.view.currentIndex());
    QApplication::processEvents();
    double longest_reply = 0;
    for (auto _ : state) {
        state.SetIterationTime(list.until_painted([&] {
            const int row = list.view.currentIndex().row();
            list.model.moveRows({}, row, 1, {}, row + 2);
        }) / 1e3);
        longest_reply = std::max(longest_reply, list.probe.longest_reply_ms());
    }
    report(state, list, longest_reply);
}
BENCHMARK(BM_BareListMoveDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_BareListRemove(benchmark::State& state)
{
    BareList list;
    list.model.setStringList(paths());
    list.view.setCurrentIndex(list.model.index(pilots / 2));
    list.view.scrollTo(list.view.currentIndex());
    QApplication::processEvents();
    double longest_reply = 0;
    for (auto _ : state) {
        state.SetIterationTime(list.until_painted([&] {
            list.model.removeRows(list.view.currentIndex().row(), 1);
        }) / 1e3);
        longest_reply = std::max(longest_reply, list.probe.longest_reply_ms());
    }
    report(state, list, longest_reply);
}
BENCHMARK(BM_BareListRemove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
