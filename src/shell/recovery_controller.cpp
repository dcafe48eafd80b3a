/*
 * Carries unsaved work in two directions. While the user edits, signals from the document and from
 * the pilot editor's undo stack schedule the keeper, which calls snapshot() for what to write. At
 * start, offer_left_copies() asks about copies from earlier runs and feeds a chosen one back into
 * the document and the pilot editor. Both directions share m_project_stamp, the project file's
 * state the work is based on, and m_changed, the moment of the last change. follow_pilot_editor()
 * has to run before offer_left_copies(), because a recovered pilot opens only through the target
 * set there.
 */
#include "recovery_controller.h"

#include "data_windows.h"
#include "document/tournament_document.h"
#include "main_window.h"
#include "pilot_editor/pilot_editor.h"
#include "ui/desktop.h"

#include <QFileInfo>
#include <QUndoStack>

#include <cstdio>

namespace vrk {

namespace {

// A copy older than this belongs to work nobody missed.
constexpr std::chrono::hours max_copy_age{24 * 30};

QString file_title(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString recovery_question(const RecoveryCopy& copy)
{
    QStringList parts;
    if (copy.tournament) {
        // The moment is kept in UTC and shown by the user's clock: 12:32 UTC reads "14:32" at two
        // hours ahead.
        const QString changed = copy.changed.toLocalTime().toString(QStringLiteral("HH:mm"));
        // Name and time go in with one arg() call, so a file name that itself contains "%2" is not
        // filled in by mistake.
        parts.append(copy.tournament->project_file.isEmpty()
                         ? QStringLiteral("the new tournament (changed %1)").arg(changed)
                         : QStringLiteral("the unsaved tournament \"%1\" (changed %2)")
                               .arg(file_title(copy.tournament->project_file), changed));
    }
    if (copy.pilot) {
        parts.append(
            copy.pilot->pilot_file.isEmpty()
                ? QStringLiteral("a new pilot")
                : QStringLiteral("the pilot \"%1\"").arg(file_title(copy.pilot->pilot_file)));
    }
    return QStringLiteral("The editor did not close properly. Recover %1?")
        .arg(parts.join(QStringLiteral(" and ")));
}

// Members are initialised in the order the header declares them: m_folder has to stay ahead of
// m_store, which reads it, and m_store ahead of m_keeper.
RecoveryController::RecoveryController(TournamentDocument& document, Desktop& desktop,
                                       QWidget* window, QString folder)
    : m_document(document), m_desktop(desktop), m_window(window), m_folder(std::move(folder)),
      m_store(m_folder), m_keeper(m_store, [this] { return snapshot(); })
{
    const auto changed = [this] {
        m_changed = QDateTime::currentDateTimeUtc();
        m_keeper.schedule();
    };
    connect(&m_document, &TournamentDocument::changed_changed, this, changed);
    connect(&m_document, &TournamentDocument::pilots_changed, this, changed);
    connect(&m_document, &TournamentDocument::properties_changed, this, changed);
    // The stamp is renewed before the write is scheduled, so a snapshot taken from here on goes
    // with the file just saved.
    connect(&m_document, &TournamentDocument::saved, this, [this, changed] {
        remember_file();
        changed();
    });
    connect(&m_document, &TournamentDocument::replaced, this, [this, changed] {
        remember_file();
        changed();
    });
    connect(&m_keeper, &RecoveryKeeper::write_failed, this, [](const QString& message) {
        std::fprintf(stderr, "vrk-editor: unsaved work is not kept for recovery: %s\n",
                     qPrintable(message));
    });
}

RecoveryController::~RecoveryController()
{
    // The wait comes first: a write still under way could put the copy back after remove().
    m_keeper.wait();
    if (!m_keep)
        m_store.remove();
}

void RecoveryController::remember_file()
{
    m_project_stamp = FileStamp::of(m_document.file());
}

// The tournament goes in only while the document is changed, the pilot only when the source
// returns one. With neither, the copy holds just its moment.
RecoveryCopy RecoveryController::snapshot() const
{
    RecoveryCopy copy;
    // m_changed is invalid until the first change or recovery of this run; the present moment
    // stands in for it.
    copy.changed = m_changed.isValid() ? m_changed : QDateTime::currentDateTimeUtc();
    if (m_document.is_changed()) {
        TournamentRecovery tournament;
        tournament.project = m_document.project();
        tournament.project_file = m_document.file();
        // The stamp from the last load or save, not one taken now: offer_left_copies() compares it
        // with the file to notice a change by another program.
        tournament.project_stamp = m_project_stamp;
        if (const auto& names = m_document.unsaved_script_names()) {
            tournament.tournament_script = names->tournament_script;
            tournament.photo_script = names->photo_script;
        }
        tournament.check_baseline = m_document.check_baseline();
        tournament.meant_enemies = m_document.meant_enemies();
        tournament.keep_mine = m_document.kept_mine();
        copy.tournament = std::move(tournament);
    }
    // Calling an empty std::function throws, so a controller without a pilot source skips this
    // part.
    if (m_pilot_source)
        copy.pilot = m_pilot_source();
    return copy;
}

void RecoveryController::keep_copy()
{
    m_keeper.write_now();
    // Makes the destructor leave the file in place until release_copy() takes this back.
    m_keep = true;
}

void RecoveryController::follow_pilot_editor(MainWindow& window)
{
    DataWindows& windows = window.windows();
    // The editor is looked up at each call, since it may come and go between snapshots. `windows`
    // is held by reference and has to outlive the calls.
    set_pilot_source([&windows]() -> std::optional<PilotRecovery> {
        PilotEditor* editor = windows.pilot_editor.existing();
        if (!editor || editor->undo_stack().isClean())
            return std::nullopt;
        return PilotRecovery{editor->record(), editor->file(), editor->file_stamp()};
    });
    windows.pilot_editor_made = [this](PilotEditor& editor) {
        RecoveryController* recovery = this;
        QObject::connect(&editor.undo_stack(), &QUndoStack::indexChanged, recovery,
                         [recovery] { recovery->pilot_changed(); });
        // Saving marks the stack clean without moving its index, so indexChanged alone would leave
        // a saved pilot in the copy.
        QObject::connect(&editor.undo_stack(), &QUndoStack::cleanChanged, recovery,
                         [recovery] { recovery->pilot_changed(); });
        // Gone with its changes: the copy no longer holds them.
        QObject::connect(&editor, &QObject::destroyed, recovery,
                         [recovery] { recovery->pilot_changed(); });
    };
    set_pilot_target([&window](const PilotRecovery& pilot) {
        window.open_pilot_editor();
        window.windows().pilot_editor.get().take_recovered(pilot);
    });
}

// "Later" ends the loop and leaves this copy and the older ones on disk; "Discard" removes this
// one and goes on; "Recover" takes it over and stops. With three copies, Discard and then Recover
// leaves the oldest for the next start.
void RecoveryController::offer_left_copies()
{
    LeftRecoveries left = RecoveryStore::left_behind(m_folder, max_copy_age);
    for (const QString& problem : left.problems)
        std::fprintf(stderr, "vrk-editor: %s\n", qPrintable(problem));
    // The newest first: the others wait for the next start.
    for (auto it = left.copies.crbegin(); it != left.copies.crend(); ++it) {
        MessageRequest question;
        question.title = QStringLiteral("Recover unsaved work");
        question.text = recovery_question(it->copy);
        question.icon = QMessageBox::Question;
        question.buttons = QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel;
        question.button_texts = {{QMessageBox::Yes, QStringLiteral("Recover")},
                                 {QMessageBox::Cancel, QStringLiteral("Later")}};
        const QMessageBox::StandardButton answer = m_desktop.show_message(m_window, question);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            if (const auto& tournament = it->copy.tournament) {
                m_document.take_recovered(*tournament);
                // The file changed since the copy was taken: Save must not simply replace
                // the other program's version.
                if (tournament->keep_mine ||
                    (!tournament->project_file.isEmpty() &&
                     FileStamp::of(tournament->project_file) != tournament->project_stamp))
                    m_document.keep_mine();
                // Set after take_recovered(), because a `replaced` signal would store the file's
                // present stamp. The work is still based on the older one.
                m_project_stamp = tournament->project_stamp;
            }
            if (it->copy.pilot && m_pilot_target)
                m_pilot_target(*it->copy.pilot);
            // Puts back the moment the work was really done, which signals during the recovery may
            // have overwritten with the present one.
            m_changed = it->copy.changed;
        }
        RecoveryStore::remove_left(it->file);
        if (answer == QMessageBox::Yes) {
            // What was recovered is this run's unsaved work now.
            m_keeper.write_now();
            return;
        }
    }
}

} // namespace vrk
