// Export of generated tournaments, File "Export to VRK" of a full pilot list in the main window,
// Tournament "Check" of it, the recovery copy of it, and File "Load" of a full pilot list beside
// a bare list box. Exits 1 when a figure with a target below misses it.
//
//   bench_export [benchmark options]
//   bench_export --write-tournament FOLDER COUNT [simple|realistic|large]
//       (fixtures for the scripts: bench/'s own simple pilots, pilots as users' hand-edited
//       files hold them, or pilots of 1 MiB each)
#include "document/pilot_list_model.h"
#include "document/tournament_document.h"
#include "export/export_scripts.h"
#include "export/tournament_check.h"
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "shell/check_window.h"
#include "shell/export_controller.h"
#include "shell/main_window.h"
#include "shell/recovery_controller.h"
#include "support/fixed_desktop.h"
#include "support/targets.h"
#include "ui/desktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace vrk;

namespace {

// Pilots that differ from each other, with some of every kind of conditional line.
PilotRecord generated_pilot(int number)
{
    QRandomGenerator random(static_cast<quint32>(number) + 1);
    PilotRecord pilot;
    pilot.name = QStringLiteral("Pilot number %1").arg(number);
    pilot.robot = robot_names().at(random.bounded(robot_count));
    pilot.quote = QStringLiteral("You will not pass says %1").arg(number);
    pilot.wins = QString::number(random.bounded(100));
    pilot.arm_speed = QString::number(random.bounded(10));
    pilot.offense = QString::number(random.bounded(1, 201));
    pilot.ap_throw = QString::number(random.bounded(-400, 401));
    pilot.forget = static_cast<qint16>(random.bounded(301));
    pilot.money = QString::number(random.bounded(100000));
    pilot.secret = static_cast<qint16>(random.bounded(2));
    pilot.required_fighter_on = static_cast<qint16>(random.bounded(2));
    pilot.required_fighter = robot_names().at(random.bounded(robot_count));
    pilot.required_vitality_on = static_cast<qint16>(random.bounded(2));
    for (auto& row : pilot.enhancement) {
        for (qint16& box : row)
            box = random.bounded(4) == 0;
    }
    pilot.photo_filename = QStringLiteral("face%1.pcx").arg(number % 50);
    pilot.sex = number % 2 ? QStringLiteral("Male") : QStringLiteral("Female");
    return pilot;
}

// Pilots as years of hand editing leave them, from a generator of their own: random names and
// quotes, about a quarter of the texts with letters beyond ASCII (Windows-1252), about a third
// of the numbers in the other forms item reading takes ("068", "9.5", "-0", " 7", "+3", "1e2").
class RealisticPilots {
public:
    PilotRecord pilot(int number) const
    {
        QRandomGenerator random(static_cast<quint32>(number) * 2654435761U + 17);
        PilotRecord pilot = generated_pilot(number);
        // A quarter of the six texts beyond ASCII: half the names and quotes, a quarter of the
        // photos and sexes; the robots keep the game's names.
        pilot.name = name(random, random.bounded(2) == 0);
        pilot.quote = quote(random, random.bounded(2) == 0);
        pilot.photo_filename = random.bounded(4) == 0
                                   ? QStringLiteral("caf\u00e9%1.pcx").arg(number % 50)
                                   : QStringLiteral("face%1.pcx").arg(number % 50);
        const bool female = number % 2 == 0;
        if (random.bounded(4) == 0)
            pilot.sex = female ? QStringLiteral("F\u00e9minin") : QStringLiteral("M\u00e2le");
        for (int item = 1; item <= pilot_items::count; ++item) {
            if (pilot_items::kind(item) != pilot_items::Kind::Text)
                continue;
            QString& text = text_item(pilot, item);
            bool plain = !text.isEmpty();
            for (QChar c : text)
                plain = plain && (c.isDigit() || c == u'-');
            if (plain)
                text = typed(random, text.toInt());
        }
        return pilot;
    }

private:
    // The number as a user may have typed it: a third in another form than plain digits.
    static QString typed(QRandomGenerator& random, int value)
    {
        if (random.bounded(3) != 0)
            return QString::number(value);
        switch (random.bounded(9)) {
        case 0:
            return QStringLiteral("0") + QString::number(value); // "068"
        case 1:
            return QString::number(value) + QStringLiteral(".5"); // "9.5"
        case 2:
            return value == 0 ? QStringLiteral("-0")
                              : QString::number(value) + QStringLiteral(".0");
        case 3:
            return QStringLiteral(" ") + QString::number(value); // " 7"
        case 4:
            return value >= 0 ? QStringLiteral("+") + QString::number(value)
                              : QString::number(value);
        case 5:
            return QString::number(value) + QStringLiteral("e0"); // "7e0"
        case 6:
            return value % 100 == 0 && value != 0
                       ? QString::number(value / 100) + QStringLiteral("e2")
                       : QString::number(value) + QStringLiteral(".25");
        case 7:
            return QString::number(value) + QStringLiteral(".50");
        default:
            return QString::number(value) + QStringLiteral(" ");
        }
    }

    static QString word(QRandomGenerator& random, const QStringList& parts, int count)
    {
        QString made;
        for (int i = 0; i < count; ++i)
            made += parts.at(random.bounded(int(parts.size())));
        return made;
    }

    static QString name(QRandomGenerator& random, bool beyond_ascii)
    {
        static const QStringList syllables = {
            QStringLiteral("ka"),  QStringLiteral("ri"),  QStringLiteral("to"),
            QStringLiteral("mu"),  QStringLiteral("sen"), QStringLiteral("dra"),
            QStringLiteral("vel"), QStringLiteral("zor"), QStringLiteral("an"),
            QStringLiteral("ni"),  QStringLiteral("el"),  QStringLiteral("brak"),
        };
        static const QStringList accented = {
            QStringLiteral("\u00e9"), QStringLiteral("\u00fc"), QStringLiteral("\u00f1"),
            QStringLiteral("\u00f8"), QStringLiteral("\u00df"), QStringLiteral("\u00e5"),
            QStringLiteral("\u00e7"), QStringLiteral("\u0153"), QStringLiteral("\u0161"),
            QStringLiteral("\u017e"), QStringLiteral("\u00ff"), QStringLiteral("\u00b5"),
            QStringLiteral("\u00f0"), QStringLiteral("\u00fe"), QStringLiteral("\u00ea"),
        };
        QString first = word(random, syllables, 1 + random.bounded(3));
        QString last = word(random, syllables, 2 + random.bounded(2));
        if (beyond_ascii)
            last.insert(random.bounded(int(last.size()) + 1), word(random, accented, 1));
        first[0] = first[0].toUpper();
        last[0] = last[0].toUpper();
        return first + u' ' + last;
    }

    static QString quote(QRandomGenerator& random, bool beyond_ascii)
    {
        static const QStringList words = {
            QStringLiteral("you"),   QStringLiteral("will"),    QStringLiteral("not"),
            QStringLiteral("pass"),  QStringLiteral("my"),      QStringLiteral("robot"),
            QStringLiteral("never"), QStringLiteral("loses"),   QStringLiteral("scrap"),
            QStringLiteral("metal"), QStringLiteral("tonight"), QStringLiteral("is"),
            QStringLiteral("mine"),  QStringLiteral("the"),     QStringLiteral("arena"),
        };
        static const QStringList foreign = {
            QStringLiteral("d\u00e9j\u00e0"),      QStringLiteral("\u00fcber"),
            QStringLiteral("ma\u00f1ana"),         QStringLiteral("gro\u00df"),
            QStringLiteral("\u00e0 bient\u00f4t"), QStringLiteral("n\u00e3o"),
            QStringLiteral("k\u00f8benhavn"),      QStringLiteral("na\u00efve"),
            QStringLiteral("\u0152uvre"),          QStringLiteral("s\u00e6r"),
        };
        QStringList said;
        const int count = 3 + random.bounded(7);
        for (int i = 0; i < count; ++i)
            said.append(words.at(random.bounded(int(words.size()))));
        if (beyond_ascii)
            said.insert(random.bounded(count + 1), foreign.at(random.bounded(int(foreign.size()))));
        said.front()[0] = said.front()[0].toUpper();
        return said.join(u' ') + (random.bounded(2) ? QStringLiteral("!") : QStringLiteral("."));
    }
};

// A pilot of about 1 MiB: its quote is one item of words, as long as a reader takes.
PilotRecord large_pilot(int number)
{
    static const QStringList words = {
        QStringLiteral("scrap"), QStringLiteral("metal"), QStringLiteral("arena"),
        QStringLiteral("robot"), QStringLiteral("never"), QStringLiteral("loses"),
    };
    QRandomGenerator random(static_cast<quint32>(number) + 7);
    PilotRecord pilot = generated_pilot(number);
    constexpr qsizetype length = ItemFileReader::default_max_item_bytes - 256;
    QString quote;
    quote.reserve(length + 8);
    while (quote.size() < length) {
        quote += words.at(random.bounded(int(words.size())));
        quote += u' ';
    }
    quote.truncate(length);
    pilot.quote = quote.trimmed();
    return pilot;
}

enum class PilotSet { Simple, Realistic, Large };

PilotRecord pilot_of(PilotSet set, int number)
{
    switch (set) {
    case PilotSet::Simple:
        break;
    case PilotSet::Realistic:
        return RealisticPilots().pilot(number);
    case PilotSet::Large:
        return large_pilot(number);
    }
    return generated_pilot(number);
}

// Writes `count` pilot files into FOLDER/pilots and a project listing them as FOLDER/cup.tor.
bool write_tournament(const QString& folder, int count, PilotSet set = PilotSet::Simple)
{
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("pilots")))
        return false;
    TournamentProject project;
    project.properties.tournament_name = QStringLiteral("Generated Cup");
    for (int number = 0; number < count; ++number) {
        const QString path =
            dir.filePath(QStringLiteral("pilots/pilot%1.plr").arg(number, 5, 10, QChar(u'0')));
        // Written plainly: a fixture needs neither the sync nor the safe replacement of a save.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !write_pilot_file(file, pilot_of(set, number)))
            return false;
        project.pilot_paths.append(path);
    }
    return write_tournament_project(dir.filePath(QStringLiteral("cup.tor")), project).ok();
}

struct Fixture {
    QTemporaryDir dir;
    TournamentProject project;
};

// One generated tournament per size and set, made on first use.
const Fixture& fixture(int count, PilotSet set = PilotSet::Simple)
{
    static std::map<std::pair<int, PilotSet>, std::unique_ptr<Fixture>> made;
    auto& slot = made[{count, set}];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        if (!write_tournament(slot->dir.path(), count, set))
            qFatal("cannot write the fixture");
        auto project = read_tournament_project(slot->dir.filePath(QStringLiteral("cup.tor")));
        if (!project)
            qFatal("cannot read the fixture");
        slot->project = project.value();
    }
    return *slot;
}

// Argument 2: 0 for bench/'s own pilots, 1 for the realistic ones.
void BM_Export(benchmark::State& state)
{
    const Fixture& tournament = fixture(static_cast<int>(state.range(0)),
                                        state.range(1) ? PilotSet::Realistic : PilotSet::Simple);
    const QString trn = tournament.dir.filePath(QStringLiteral("out.trn"));
    const QString pic = tournament.dir.filePath(QStringLiteral("out.pic"));
    for (auto _ : state) {
        if (!export_tournament(tournament.project, trn, pic))
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The export's dialogs get the tournament script and the photo script in turn. No compiler tool
// is installed (the Compiler window tells so); a message means the export failed.
class ExportDesktop final : public Desktop {
public:
    ExportDesktop(QString tournament_script, QString photo_script)
        : m_answers{std::move(tournament_script), std::move(photo_script)}
    {
    }
    QMessageBox::StandardButton show_message(QWidget*, const MessageRequest& request) override
    {
        failure = request.text;
        return QMessageBox::Ok;
    }
    Result<std::unique_ptr<QProcess>> start_program(const ProgramLaunch&) override
    {
        return Status::failure(QStringLiteral("no programs are started here"));
    }

    QString failure;

protected:
    std::optional<QString> run_file_dialog(QWidget*, const FileDialog&, FileDialogMode) override
    {
        return m_answers.at(m_next++ % m_answers.size());
    }

private:
    QStringList m_answers;
    qsizetype m_next = 0;
};

// The longest time between two calls of tick(). Events sent from within a handler do not count,
// only what the event loop gets to, so a timer's ticks measure it.
class EventGaps {
public:
    void restart()
    {
        m_longest_ns = 0;
        m_clock.start();
        m_last_ns = 0;
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest_ns = std::max(m_longest_ns, now - m_last_ns);
        m_last_ns = now;
    }
    double longest_ms() const { return double(m_longest_ns) / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_last_ns = 0;
    qint64 m_longest_ns = 0;
};

// When the export's progress dialog shows and is first painted, counted from restart().
class ProgressSeen : public QObject {
public:
    ProgressSeen() { qApp->installEventFilter(this); }
    ~ProgressSeen() override { qApp->removeEventFilter(this); }
    void restart()
    {
        m_clock.start();
        shown_ns = painted_ns = -1;
    }
    qint64 shown_ns = -1;
    qint64 painted_ns = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Paint) &&
            watched->objectName() == QLatin1String("exportProgress")) {
            qint64& seen = event->type() == QEvent::Show ? shown_ns : painted_ns;
            if (seen < 0)
                seen = m_clock.nsecsElapsed();
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
};

// File "Export to VRK" of 32767 pilots in the shown main window, from the menu command to the
// job's end: the longest time the user-interface thread handles no event (target: 20 ms), seen
// by a timer that asks for one every millisecond, and the time from the command until the
// progress dialog is painted (target: 200 ms); each judged by the median of the repetitions.
// Each run also gives the export's milliseconds, and the time until the dialog's show.
void BM_GuiExportLongestGap(benchmark::State& state)
{
    const Fixture& tournament = fixture(project_file::max_pilots);
    // No compiler tool is found on an empty PATH.
    const QString no_tools = tournament.dir.filePath(QStringLiteral("no tools"));
    QDir().mkpath(no_tools);
    const QByteArray path_before = qgetenv("PATH");
    qputenv("PATH", no_tools.toLocal8Bit());
    ExportDesktop desktop(tournament.dir.filePath(QStringLiteral("gui.trn")),
                          tournament.dir.filePath(QStringLiteral("gui.pic")));
    MainWindow window(desktop);
    window.document().replace_pilots(tournament.project.pilot_paths);
    window.show();
    auto* command = window.findChild<QAction*>(QStringLiteral("mnufileexport"));

    EventGaps gaps;
    ProgressSeen progress;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QEventLoop loop;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        gaps.tick();
        if (!window.exporter().running())
            loop.quit();
    });
    qint64 command_ns = 0;
    const auto export_once = [&] {
        ticks.start();
        // Started from the event loop, as a menu command is; its own time counts.
        QTimer::singleShot(0, &loop, [&] { gaps.restart(); });
        QTimer::singleShot(0, command, [&] {
            progress.restart();
            QElapsedTimer clock;
            clock.start();
            command->trigger();
            command_ns = clock.nsecsElapsed();
        });
        loop.exec();
        ticks.stop();
    };
    export_once(); // the page cache holds the pilots from here on
    std::vector<double> longest;
    double longest_command_ms = 0;
    double latest_shown_ms = 0;
    double latest_painted_ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        export_once();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longest.push_back(gaps.longest_ms());
        longest_command_ms = std::max(longest_command_ms, double(command_ns) / 1e6);
        // An export that ends first never shows the dialog: it counts as the whole export.
        const auto or_whole = [&](qint64 ns) {
            return double(ns < 0 ? timer.nsecsElapsed() : ns) / 1e6;
        };
        latest_shown_ms = std::max(latest_shown_ms, or_whole(progress.shown_ns));
        latest_painted_ms = std::max(latest_painted_ms, or_whole(progress.painted_ns));
        if (!desktop.failure.isEmpty())
            state.SkipWithError(qPrintable(desktop.failure));
    }
    qputenv("PATH", path_before);
    const double longest_gap_ms = *std::max_element(longest.begin(), longest.end());
    state.counters["longest_gap_ms"] = longest_gap_ms;
    // The part of it that the menu command itself takes before the job runs.
    state.counters["command_ms"] = longest_command_ms;
    state.counters["progress_shown_ms"] = latest_shown_ms;
    state.counters["progress_painted_ms"] = latest_painted_ms;
    state.counters["cores"] = QThread::idealThreadCount();
    state.counters["pilots"] = double(tournament.project.pilot_paths.size());
    bench::require_median("the GUI export's longest gap", longest_gap_ms, 20);
    bench::require_median("the GUI export's time until its progress is painted", latest_painted_ms,
                          200);
}
BENCHMARK(BM_GuiExportLongestGap)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Tournament "Check" of 32767 pilots in the shown main window, from the menu command to the
// findings shown: the longest time the user-interface thread handles no event (target: under
// 50 ms). The list's names are read first, so that only the check is measured. Argument 1:
// every pilot file is missing (a moved folder), so that 32767 findings are shown.
void BM_GuiCheckLongestGap(benchmark::State& state)
{
    const Fixture& tournament = fixture(project_file::max_pilots);
    ExportDesktop desktop({}, {});
    MainWindow window(desktop);
    QStringList paths = tournament.project.pilot_paths;
    if (state.range(0) == 1) {
        for (QString& path : paths)
            path.replace(QStringLiteral("/pilots/"), QStringLiteral("/moved away/"));
    }
    window.document().replace_pilots(paths);
    window.show();
    PilotListModel* list = window.document().pilot_model();
    QEventLoop names;
    QObject::connect(list, &PilotListModel::names_read, &names, &QEventLoop::quit);
    if (list->reading_names())
        names.exec();
    auto* command = window.findChild<QAction*>(QStringLiteral("mnutourcheck"));

    EventGaps gaps;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QEventLoop loop;
    bool started = false;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        gaps.tick();
        const auto* check = window.findChild<CheckWindow*>();
        if (started && check && !check->is_checking())
            loop.quit();
    });
    const auto check_once = [&] {
        started = false;
        ticks.start();
        QTimer::singleShot(0, &loop, [&] { gaps.restart(); });
        QTimer::singleShot(0, command, [&] {
            command->trigger();
            started = true;
        });
        loop.exec();
        ticks.stop();
    };
    check_once(); // the page cache holds the pilots from here on
    std::vector<double> longest;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        check_once();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longest.push_back(gaps.longest_ms());
    }
    state.counters["longest_gap_ms"] = *std::max_element(longest.begin(), longest.end());
    state.counters["findings"] = double(window.findChild<CheckWindow*>()->findings().size());
}
BENCHMARK(BM_GuiCheckLongestGap)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The names of 32767 listed pilots arriving in the shown main window, from the list filled to
// the last name shown: the longest time the user-interface thread handles no event (target:
// under 50 ms). Filling the list itself is the Load's part, measured below.
void BM_GuiNamesLongestGap(benchmark::State& state)
{
    const Fixture& tournament = fixture(project_file::max_pilots);
    ExportDesktop desktop({}, {});
    MainWindow window(desktop);
    window.show();
    PilotListModel* list = window.document().pilot_model();
    EventGaps gaps;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QEventLoop loop;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        gaps.tick();
        if (!list->reading_names())
            loop.quit();
    });
    std::vector<double> longest;
    for (auto _ : state) {
        window.document().replace_pilots({});
        window.document().replace_pilots(tournament.project.pilot_paths);
        QElapsedTimer timer;
        timer.start();
        gaps.restart();
        ticks.start();
        loop.exec();
        ticks.stop();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longest.push_back(gaps.longest_ms());
    }
    state.counters["longest_gap_ms"] = *std::max_element(longest.begin(), longest.end());
}
BENCHMARK(BM_GuiNamesLongestGap)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The recovery copy of 32767 loaded pilots after a change (a pilot moved down), from the
// keeper's timer to the copy on disk: the longest time the user-interface thread handles no
// event (target: 20 ms), judged by the median of the repetitions. The change's own time is the
// move's, measured in bench_gui; snapshot_ms is the copy's making on this thread, alone.
void BM_GuiRecoveryCopyLongestGap(benchmark::State& state)
{
    const Fixture& tournament = fixture(project_file::max_pilots);
    const QTemporaryDir recovery_folder;
    ExportDesktop desktop({}, {});
    MainWindow window(desktop);
    RecoveryController recovery(window.document(), desktop, &window, recovery_folder.path());
    recovery.follow_pilot_editor(window);
    window.show();
    window.open_project_file(tournament.dir.filePath(QStringLiteral("cup.tor")));
    PilotListModel* list = window.document().pilot_model();
    if (list->reading_names()) {
        QEventLoop names;
        QObject::connect(list, &PilotListModel::names_read, &names, &QEventLoop::quit);
        names.exec();
    }
    const auto written = [&recovery] { return FileStamp::of(recovery.store().file()); };

    EventGaps gaps;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QEventLoop loop;
    FileStamp before;
    QElapsedTimer since_written;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        gaps.tick();
        // What follows the write on this thread (the keeper told of its end) counts too.
        if (!since_written.isValid() && written() != before)
            since_written.start();
        if (since_written.isValid() && since_written.elapsed() >= 50)
            loop.quit();
    });
    int row = project_file::max_pilots / 2;
    const auto copy_once = [&] {
        before = written();
        since_written.invalidate();
        window.document().move_pilot(row, row + 1);
        ++row;
        // The move and its repaint are done before the copy's timer, a second later.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        gaps.restart();
        ticks.start();
        // The keeper writes within its two seconds; a copy not there by five has failed.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        ticks.stop();
    };
    copy_once(); // the first copy claims the store's file
    std::vector<double> longest;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        copy_once();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!since_written.isValid())
            state.SkipWithError("no recovery copy was written");
        longest.push_back(gaps.longest_ms());
    }
    QElapsedTimer snapshot;
    snapshot.start();
    const RecoveryCopy copy = recovery.snapshot();
    state.counters["snapshot_ms"] = double(snapshot.nsecsElapsed()) / 1e6;
    if (!copy.tournament || copy.tournament->project.pilot_paths.size() != project_file::max_pilots)
        state.SkipWithError("the copy does not hold the changed tournament");
    const double longest_gap_ms = *std::max_element(longest.begin(), longest.end());
    state.counters["longest_gap_ms"] = longest_gap_ms;
    state.counters["copy_KiB"] = double(QFileInfo(recovery.store().file()).size()) / 1024;
    bench::require_median("the recovery copy's longest gap", longest_gap_ms, 20);
}
BENCHMARK(BM_GuiRecoveryCopyLongestGap)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The check of 32767 pilots and their export, taking turns so that both see the same machine
// load; the counters give each one's milliseconds per run and their ratio (target: at most 1.5).
void BM_CheckBesideExport(benchmark::State& state)
{
    const Fixture& tournament = fixture(project_file::max_pilots);
    const QString trn = tournament.dir.filePath(QStringLiteral("check.trn"));
    const QString pic = tournament.dir.filePath(QStringLiteral("check.pic"));
    TournamentCheckRequest request;
    request.paths = tournament.project.pilot_paths;
    qint64 check_ns = 0;
    qint64 export_ns = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(check_tournament(request));
        check_ns += timer.nsecsElapsed();
        timer.start();
        if (!export_tournament(tournament.project, trn, pic))
            state.SkipWithError("export failed");
        export_ns += timer.nsecsElapsed();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["check_ms"] = double(check_ns) / runs / 1e6;
    state.counters["export_ms"] = double(export_ns) / runs / 1e6;
    state.counters["ratio"] = export_ns > 0 ? double(check_ns) / double(export_ns) : 0;
}
BENCHMARK(BM_CheckBesideExport)->Unit(benchmark::kMillisecond);

// The same 32767 paths in both: File "Load" reads the project file and fills List1; the bare
// list box only takes the strings in one call.
const QStringList& full_list_paths()
{
    static const QStringList paths = [] {
        QStringList list;
        for (int number = 0; number < project_file::max_pilots; ++number)
            list.append(QStringLiteral("/home/player/vorrkan/tournaments/pilots/pilot%1.plr")
                            .arg(number, 5, 10, QChar(u'0')));
        return list;
    }();
    return paths;
}

void BM_LoadIntoList1(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.tor"));
    if (!write_tournament_project(path, {TournamentProperties{}, full_list_paths()}))
        qFatal("cannot write the project");
    bench::FixedDesktop desktop(path);
    MainWindow window(desktop);
    for (auto _ : state) {
        window.choose_project_to_load();
        state.PauseTiming();
        if (window.document().pilot_entries().size() != project_file::max_pilots)
            state.SkipWithError("load failed");
        window.document().replace_pilots({});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadIntoList1)->Unit(benchmark::kMillisecond);

// Both of the above taking turns, so that they see the same machine load; the counters give
// each one's milliseconds per run and their ratio (target: at most 1.5).
void BM_LoadBesideBareList(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.tor"));
    if (!write_tournament_project(path, {TournamentProperties{}, full_list_paths()}))
        qFatal("cannot write the project");
    bench::FixedDesktop desktop(path);
    MainWindow window(desktop);
    QListWidget bare;
    const QStringList& paths = full_list_paths();
    qint64 load_ns = 0;
    qint64 bare_ns = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        window.choose_project_to_load();
        load_ns += timer.nsecsElapsed();
        timer.start();
        bare.addItems(paths);
        bare_ns += timer.nsecsElapsed();
        state.PauseTiming();
        window.document().replace_pilots({});
        bare.clear();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["load_ms"] = double(load_ns) / runs / 1e6;
    state.counters["bare_ms"] = double(bare_ns) / runs / 1e6;
    state.counters["ratio"] = bare_ns > 0 ? double(load_ns) / double(bare_ns) : 0;
}
BENCHMARK(BM_LoadBesideBareList)->Unit(benchmark::kMillisecond);

// The reading part of the Load above.
void BM_ReadFullProject(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.tor"));
    if (!write_tournament_project(path, {TournamentProperties{}, full_list_paths()}))
        qFatal("cannot write the project");
    for (auto _ : state) {
        if (!read_tournament_project(path))
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadFullProject)->Unit(benchmark::kMillisecond);

void BM_AddItemsToBareList(benchmark::State& state)
{
    QListWidget list;
    const QStringList& paths = full_list_paths();
    for (auto _ : state) {
        list.addItems(paths);
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddItemsToBareList)->Unit(benchmark::kMillisecond);

// Registered last: the Load benchmarks above run on a fresh heap.
BENCHMARK(BM_Export)->ArgsProduct({{100, 5000, 32767}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], "--write-tournament") == 0) {
        QCoreApplication app(argc, argv);
        const QByteArray kind = argc == 5 ? QByteArray(argv[4]) : QByteArray("simple");
        const std::map<QByteArray, PilotSet> sets = {{"simple", PilotSet::Simple},
                                                     {"realistic", PilotSet::Realistic},
                                                     {"large", PilotSet::Large}};
        if (!sets.count(kind)) {
            std::fputs("the pilot set is simple, realistic or large\n", stderr);
            return 2;
        }
        const bool ok = write_tournament(QString::fromLocal8Bit(argv[2]),
                                         QByteArray(argv[3]).toInt(), sets.at(kind));
        if (!ok)
            std::fputs("cannot write the tournament\n", stderr);
        return ok ? 0 : 1;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exit_status();
}
