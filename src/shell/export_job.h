#pragma once

#include "export/tournament_check.h"
#include "files/result.h"
#include "files/tournament_project.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QProgressBar;
class QProgressDialog;
class QThreadPool;
class QWidget;

namespace vrk {

// The thread that export jobs run on, one job after the other. Not the application's global
// pool: Qt's painting hands parts of its work to that one and waits for them, so the export must
// leave it free for the window to keep repainting.
QThreadPool& export_job_threads();

// One export of both scripts, run beside the user-interface thread. From its start to its end
// `window` (with its menus and the progress dialog) takes no input, so nothing can change the
// tournament meanwhile, while it keeps repainting and can still be moved. Once the job has run
// for `progress_delay`, a progress dialog with the pilot count shows over the window. Closing
// stays possible: the window's close (its frame, the window manager's keys) reaches it as ever,
// and closing the progress dialog closes the window.
class ExportJob : public QObject {
    Q_OBJECT
public:
    // Works on its own copies: the job never touches the window's data.
    // With `check`, the tournament is checked first; findings() then holds what it found.
    ExportJob(QWidget& window, TournamentProject project, const QString& tournament_script_path,
              const QString& photo_script_path, std::chrono::milliseconds progress_delay,
              std::optional<TournamentCheckRequest> check = std::nullopt);
    // Waits for a job still running: both scripts are then either whole or untouched.
    ~ExportJob() override;

    // The program is ending: the job stops after the pilots it is writing (or checking, or in
    // its wait for another export to the same folders) and leaves the old scripts as they are,
    // unless it has begun to put the new ones in place, which it then finishes. It still ends
    // as any job does.
    void abandon() { m_abandoned->store(true); }

    // What the check before the export found; read it once the job has finished.
    const QList<TournamentFinding>& findings() const { return *m_findings; }
    // `action` goes on working while the job runs, by its keys also in the progress dialog.
    void keep_working(QAction* action);
    // Tells the user that the window closes once the scripts are written.
    void tell_closing();

Q_SIGNALS:
    // Told on the user-interface thread once the window takes input again and the progress
    // dialog is gone.
    void finished(const vrk::Status& exported);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString progress_text() const;
    void show_progress();
    void fit_progress();
    void stop_blocking();
    void end();
    // The window itself, its menus and the progress dialog; not the windows it owns.
    bool is_part_of_window(const QObject* object) const;

    QWidget& m_window;
    const qsizetype m_pilot_count;
    // Written by the job's thread before it finishes, read after.
    std::shared_ptr<QList<TournamentFinding>> m_findings =
        std::make_shared<QList<TournamentFinding>>();
    // Set on the user-interface thread, read by the job's.
    std::shared_ptr<std::atomic<bool>> m_abandoned = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<Status> m_watcher;
    QTimer m_progress_timer;
    QPointer<QProgressDialog> m_progress;
    QPointer<QProgressBar> m_bar;
    QList<QPointer<QAction>> m_working_actions;
    bool m_blocking = false;
    bool m_closing = false;
};

} // namespace vrk
