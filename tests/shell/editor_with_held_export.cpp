// The main window as the program runs it, with an export that is held back until the window
// manager has closed something, so that a test can close the editor while the progress dialog
// shows. Usage: editor_with_held_export FOLDER HOLD_MS
//
// FOLDER holds the pilot files (*.plr, listed in name order); the scripts go to FOLDER/cup.trn
// and FOLDER/cup.pic, and the compiler tools are looked for there. The export's thread is held
// until HOLD_MS after the first close the program is given (or 60 s), so the export is still to
// be written when the close arrives. Prints "close OBJECT" for each close event of a window,
// and, once the event loop has ended, "launches N" and "messages N".
#include "files/tournament_project_file.h"
#include "shell/export_job.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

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

} // namespace

int main(int argc, char* argv[])
{
    HeldApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: editor_with_held_export FOLDER HOLD_MS\n", stderr);
        return 2;
    }
    const QDir folder(arguments.at(1));
    const int hold_ms = arguments.at(2).toInt();

    auto gate = std::make_shared<QSemaphore>();
    QSemaphore holding;
    export_job_threads().start([gate, &holding] {
        holding.release();
        gate->tryAcquire(1, 60000);
    });
    holding.acquire();
    app.hold_until_closed(gate, hold_ms);

    int launches = 0;
    int messages = 0;
    {
        vrk::testing::ScriptedDesktop desktop;
        MainWindow window(desktop);
        QStringList pilots;
        for (const QString& name : folder.entryList({QStringLiteral("*.plr")}, QDir::Files))
            pilots.append(folder.filePath(name));
        // Loaded from a project file, so that the tournament is unchanged and closing asks
        // nothing before the export's own behaviour.
        const QString project = folder.filePath(QStringLiteral("cup.tor"));
        if (!write_tournament_project(project, {TournamentProperties{}, pilots}) ||
            !window.open_project_file(project, false)) {
            std::fputs("cannot load the tournament\n", stderr);
            return 2;
        }
        window.exporter().set_progress_delay(std::chrono::milliseconds(0));
        window.show();
        desktop.choose(folder.filePath(QStringLiteral("cup.trn")));
        desktop.choose(folder.filePath(QStringLiteral("cup.pic")));
        QTimer::singleShot(0, &window, [&window] {
            window.findChild<QAction*>(QStringLiteral("mnufileexport"))->trigger();
        });
        QApplication::exec();
        launches = int(desktop.launches.size());
        messages = int(desktop.messages.size());
        for (const auto& message : desktop.messages)
            std::printf("message %s\n", qPrintable(message.text));
    }
    gate->release();
    std::printf("launches %d\nmessages %d\n", launches, messages);
    return 0;
}
