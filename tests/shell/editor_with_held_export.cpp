// The main window as the program runs it, with an export that is held back, so that a test can
// close or end the editor while the export runs.
//
// Usage: editor_with_held_export FOLDER HOLD_MS
//        editor_with_held_export --signal FOLDER
//        editor_with_held_export --signal-unheld FOLDER
//
// FOLDER holds the pilot files (*.plr, listed in name order); the tournament is written to
// FOLDER/cup.tor and loaded from there, the scripts go to FOLDER/cup.trn and FOLDER/cup.pic, and
// the compiler tools are looked for there.
//
// With HOLD_MS, the tournament is unchanged, and the export's thread is held before the export
// begins until HOLD_MS after the first close the program is given (or 60 s), so the export is
// still to be written when the close arrives. Prints "close OBJECT" for each close event of a
// window.
//
// With --signal, the editor starts as the program does, with the start-up and the signals that
// end it, and the first pilot is added again once the tournament is loaded, so that there is
// unsaved work. The export is held midway: its thread stops as soon as a script it writes holds
// a megabyte, prints "held", and goes on once SIGINT, SIGTERM or SIGHUP has been dealt with (or
// after 60 s). The program then ends by the signal, as the editor does. With --signal-unheld,
// the same without the hold: the test holds the export back in its own way (the folder's lock).
//
// Either way, once the event loop has ended, prints "launches N" and "messages N".
#include "files/tournament_project_file.h"
#include "process/ending_signals.h"
#include "shell/export_controller.h"
#include "shell/export_job.h"
#include "shell/start_up.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace vrk;

namespace {

// Sees every event before any event filter of the program's own can take it.
class HeldApplication : public QApplication {
public:
    HeldApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void hold_until_closed(std::shared_ptr<QSemaphore> gate, int hold_ms)
    {
        m_gate = std::move(gate);
        m_hold_ms = hold_ms;
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Close && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->isWindow()) {
            std::printf("close %s\n", qPrintable(receiver->objectName()));
            std::fflush(stdout);
            if (m_gate && !m_released) {
                m_released = true;
                QTimer::singleShot(m_hold_ms, [gate = m_gate] { gate->release(); });
            }
        }
        return QApplication::notify(receiver, event);
    }

private:
    std::shared_ptr<QSemaphore> m_gate;
    int m_hold_ms = 0;
    bool m_released = false;
};

// The hold midway of --signal: a script's new file asks the system to write out its data each
// time another megabyte has been written to it, through sync_file_range(), which this program
// takes over. Nothing else the editor writes grows that large.
std::atomic<bool> s_hold_midway{false};
QSemaphore s_midway_gate;

QString tournament_project(const QDir& folder, QStringList* pilots)
{
    for (const QString& name : folder.entryList({QStringLiteral("*.plr")}, QDir::Files))
        pilots->append(folder.filePath(name));
    const QString project = folder.filePath(QStringLiteral("cup.tor"));
    if (!write_tournament_project(project, {TournamentProperties{}, *pilots}))
        return {};
    return project;
}

void start_export(MainWindow& window, vrk::testing::ScriptedDesktop& desktop, const QDir& folder)
{
    window.exporter().set_progress_delay(std::chrono::milliseconds(0));
    desktop.choose(folder.filePath(QStringLiteral("cup.trn")));
    desktop.choose(folder.filePath(QStringLiteral("cup.pic")));
    QTimer::singleShot(0, &window, [&window] {
        window.findChild<QAction*>(QStringLiteral("mnufileexport"))->trigger();
    });
}

void print_counts(const vrk::testing::ScriptedDesktop& desktop)
{
    for (const auto& message : desktop.messages)
        std::printf("message %s\n", qPrintable(message.text));
    std::printf("launches %d\nmessages %d\n", int(desktop.launches.size()),
                int(desktop.messages.size()));
    std::fflush(stdout);
}

int close_while_held(HeldApplication& app, const QDir& folder, int hold_ms)
{
    auto gate = std::make_shared<QSemaphore>();
    QSemaphore holding;
    export_job_threads().start([gate, &holding] {
        holding.release();
        gate->tryAcquire(1, 60000);
    });
    holding.acquire();
    app.hold_until_closed(gate, hold_ms);

    vrk::testing::ScriptedDesktop desktop;
    {
        MainWindow window(desktop);
        QStringList pilots;
        const QString project = tournament_project(folder, &pilots);
        // Loaded from a project file, so that the tournament is unchanged and closing asks
        // nothing before the export's own behaviour.
        if (project.isEmpty() || !window.open_project_file(project, false)) {
            std::fputs("cannot load the tournament\n", stderr);
            return 2;
        }
        window.show();
        start_export(window, desktop, folder);
        QApplication::exec();
    }
    gate->release();
    print_counts(desktop);
    return 0;
}

int end_by_signal_while_held(const QDir& folder, bool hold_midway)
{
    // The recovery copy goes where the editor keeps it.
    set_application_names();
    EndingSignals ending;
    QStringList pilots;
    const QString project = tournament_project(folder, &pilots);
    if (project.isEmpty() || pilots.isEmpty()) {
        std::fputs("cannot write the tournament\n", stderr);
        return 2;
    }
    s_hold_midway = hold_midway;
    vrk::testing::ScriptedDesktop desktop;
    {
        StartUp start_up(desktop, {project, pilots.constFirst()});
        QObject::connect(&ending, &EndingSignals::caught, qApp, [&start_up](int signal) {
            start_up.end_by_signal(signal);
            // Only once the editor has dealt with the signal: the export must stop by itself.
            s_midway_gate.release();
        });
        start_up.start();
        start_up.splash().time_is_up();
        // After the start-up has opened the files.
        start_export(*start_up.main_window(), desktop, folder);
        QApplication::exec();
    }
    s_midway_gate.release();
    print_counts(desktop);
    if (const int signal = ending.take(); signal != 0)
        vrk::end_by_signal(signal);
    return 0;
}

} // namespace

extern "C" int sync_file_range(int fd, __off64_t offset, __off64_t count, unsigned int flags)
{
    using Call = int (*)(int, __off64_t, __off64_t, unsigned int);
    static const auto system_call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "sync_file_range"));
    constexpr off_t megabyte = off_t(1) << 20;
    struct stat info {};
    if (s_hold_midway && ::fstat(fd, &info) == 0 && info.st_size >= megabyte &&
        s_hold_midway.exchange(false)) {
        std::printf("held\n");
        std::fflush(stdout);
        s_midway_gate.tryAcquire(1, 60000);
    }
    return system_call(fd, offset, count, flags);
}

int main(int argc, char* argv[])
{
    HeldApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1).startsWith(u"--signal"))
        return end_by_signal_while_held(QDir(arguments.at(2)), arguments.at(1) == u"--signal");
    if (arguments.size() == 3)
        return close_while_held(app, QDir(arguments.at(1)), arguments.at(2).toInt());
    std::fputs("usage: editor_with_held_export FOLDER HOLD_MS\n"
               "       editor_with_held_export --signal FOLDER\n"
               "       editor_with_held_export --signal-unheld FOLDER\n",
               stderr);
    return 2;
}
