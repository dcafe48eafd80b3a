#include "export_job.h"

#include "export/export_scripts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPromise>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent>

#include <algorithm>
#include <limits>
#include <new>

namespace vrk {
namespace {

// What a user does to a window, as opposed to what the window does to show itself.
bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        return false;
    }
}

Status not_enough_memory()
{
    return Status::failure(QStringLiteral("There is not enough memory. No script was written."));
}

int progress_value(qsizetype pilots)
{
    // A pilot list never holds more than a project file's 16-bit count.
    return static_cast<int>(std::min<qsizetype>(pilots, std::numeric_limits<int>::max()));
}

} // namespace

QThreadPool& export_job_threads()
{
    // Owned by the application, so that its thread ends before the application does.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

ExportJob::ExportJob(QWidget& window, TournamentProject project,
                     const QString& tournament_script_path, const QString& photo_script_path,
                     std::chrono::milliseconds progress_delay,
                     std::optional<TournamentCheckRequest> check)
    : QObject(&window), m_window(window), m_pilot_count(project.pilot_paths.size())
{
    // Input is refused through the whole application's events rather than by disabling the
    // window: that catches menus, shortcuts and drops alike and leaves the window looking as it
    // did, which matters for the short exports that end before the progress dialog shows.
    qApp->installEventFilter(this);
    m_blocking = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);

    // The bar itself is set: the dialog's own setValue() would run a nested event loop, in
    // which the job's end could delete the dialog under it.
    connect(&m_watcher, &QFutureWatcher<Status>::progressValueChanged, this, [this](int done) {
        if (m_bar)
            m_bar->setValue(done);
    });
    connect(&m_watcher, &QFutureWatcher<Status>::finished, this, &ExportJob::end);
    m_progress_timer.setSingleShot(true);
    // A coarse timer may fire 5 % late, past the moment the dialog is promised by.
    m_progress_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_progress_timer, &QTimer::timeout, this, &ExportJob::show_progress);

    m_watcher.setFuture(QtConcurrent::run(
        &export_job_threads(),
        [findings = m_findings, abandoned = m_abandoned,
         check = std::move(check)](QPromise<Status>& promise, const TournamentProject& project,
                                   const QString& tournament, const QString& photo) {
            const auto ending = [abandoned] { return abandoned->load(); };
            // The check refuses nothing; what it finds is told beside the tools' output.
            if (check)
                *findings = check_tournament(*check, {}, ending);
            promise.setProgressRange(0, progress_value(project.pilot_paths.size()));
            try {
                promise.addResult(export_tournament(
                    project, tournament, photo,
                    [&promise](qsizetype done, qsizetype) {
                        promise.setProgressValue(progress_value(done));
                    },
                    ending));
            } catch (const std::bad_alloc&) {
                // The temporary files went with the stack; no script was replaced.
                promise.addResult(not_enough_memory());
            }
        },
        std::move(project), tournament_script_path, photo_script_path));
    m_progress_timer.start(progress_delay);
}

ExportJob::~ExportJob()
{
    // The window is going (the program may be ending): the job is let finish, or stop where
    // abandon() let it, so that it never stops between replacing the one script and the other;
    // nothing more is started.
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
    stop_blocking();
    // Thousands of findings take milliseconds to free, which the window would stand still for:
    // they go on the job's thread.
    if (m_findings->size() > 1024)
        export_job_threads().start([gone = std::move(m_findings)] {});
}

void ExportJob::keep_working(QAction* action)
{
    m_working_actions.append(action);
    if (m_progress)
        m_progress->addAction(action);
}

void ExportJob::tell_closing()
{
    m_closing = true;
    if (m_progress) {
        m_progress->setLabelText(progress_text());
        fit_progress();
    }
}

void ExportJob::fit_progress()
{
    // A fixed size, as every window of the program has, which the label's text decides.
    const QSize size = m_progress->sizeHint();
    m_progress->setFixedSize(std::max(size.width(), 320), size.height());
}

QString ExportJob::progress_text() const
{
    QString text = m_pilot_count == 1 ? QStringLiteral("Exporting 1 pilot...")
                                      : QStringLiteral("Exporting %1 pilots...").arg(m_pilot_count);
    if (m_closing)
        text += QStringLiteral("\nThe editor closes once the scripts are written.");
    return text;
}

void ExportJob::show_progress()
{
    if (m_progress || !m_blocking)
        return;
    // No close box and no Cancel button: the export is all or nothing and short.
    auto* dialog =
        new QProgressDialog(&m_window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(QStringLiteral("exportProgress"));
    dialog->setWindowTitle(QStringLiteral("Export to VRK"));
    auto* bar = new QProgressBar(dialog);
    bar->setAccessibleName(QStringLiteral("Pilots read"));
    dialog->setBar(bar);
    m_bar = bar;
    dialog->setCancelButton(nullptr);
    dialog->setLabelText(progress_text());
    for (QAction* action : std::as_const(m_working_actions)) {
        if (action)
            dialog->addAction(action);
    }
    // It goes when the job ends, not when the bar is full: the scripts are written after the
    // last pilot has been read.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setRange(0, progress_value(m_pilot_count));
    bar->setValue(m_watcher.progressValue());
    // Not modal: the system would then drop a close of the window that the window manager
    // sends, and the input filter keeps the window still already.
    m_progress = dialog;
    fit_progress();
    dialog->show();
}

void ExportJob::stop_blocking()
{
    m_progress_timer.stop();
    delete m_progress.data();
    if (!m_blocking)
        return;
    m_blocking = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void ExportJob::end()
{
    stop_blocking();
    // What escaped the job comes back wrapped; memory is what runs out there.
    Status exported = Status::success();
    try {
        exported = m_watcher.result();
    } catch (const QUnhandledException&) {
        exported = not_enough_memory();
    } catch (const std::bad_alloc&) {
        exported = not_enough_memory();
    }
    Q_EMIT finished(exported);
}

bool ExportJob::is_part_of_window(const QObject* object) const
{
    for (const QObject* part = object; part; part = part->parent()) {
        if (part == &m_window)
            return true;
        // A window that the main window owns (other than its menus and the progress dialog)
        // is a window of its own.
        const auto* widget = qobject_cast<const QWidget*>(part);
        if (widget && widget->isWindow() && widget != m_progress &&
            !qobject_cast<const QMenu*>(widget))
            return false;
    }
    return false;
}

bool ExportJob::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_progress) {
        // The dialog stands for the window while it shows (the window manager gives it the
        // keys): closing it is closing the window, which decides what follows. The dialog
        // itself goes only with the job.
        event->ignore();
        QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    if (event->type() == QEvent::Shortcut &&
        std::any_of(m_working_actions.cbegin(), m_working_actions.cend(),
                    [watched](const QPointer<QAction>& action) { return action == watched; }))
        return QObject::eventFilter(watched, event);
    if (is_user_input(event->type()) && is_part_of_window(watched)) {
        // A refused drag stays refused: drag events start out ignored.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vrk
