#pragma once

#include "files/recovery_copy.h"

#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace vrk {

class Desktop;
class MainWindow;
class TournamentDocument;

// Keeps what is unsaved in a recovery copy as the user works, and gives it back after a run
// that did not end cleanly. The copy follows the tournament document and, through the sources
// set below, the pilot in the pilot editor; it holds only what differs from the files.
class RecoveryController : public QObject {
    Q_OBJECT
public:
    RecoveryController(TournamentDocument& document, Desktop& desktop, QWidget* window,
                       QString folder = default_recovery_folder());
    // A clean end removes the copy, unless keep_copy() was called.
    ~RecoveryController() override;

    // The pilot editor's unsaved pilot, when it has one.
    using PilotSource = std::function<std::optional<PilotRecovery>()>;
    void set_pilot_source(PilotSource source) { m_pilot_source = std::move(source); }
    // Opens a recovered pilot in the pilot editor.
    using PilotTarget = std::function<void(const PilotRecovery&)>;
    void set_pilot_target(PilotTarget target) { m_pilot_target = std::move(target); }

    // The copy follows the pilot in `window`'s pilot editor while it has unsaved edits, and a
    // recovered pilot opens there.
    void follow_pilot_editor(MainWindow& window);
    // Offers the copies left by runs that died: "Recover", "Discard" or "Later". Says on
    // standard error what could not be read or was too old.
    void offer_left_copies();
    // The pilot in the editor changed.
    void pilot_changed() { m_keeper.schedule(); }
    // Before an end that leaves no time for questions (a signal, a logout): the copy is
    // written now and stays for the next start.
    void keep_copy();
    // The end keep_copy() was for is not coming (a logout was cancelled): a clean end removes
    // the copy again.
    void release_copy() { m_keep = false; }
    // The copy as it would be written now.
    RecoveryCopy snapshot() const;
    const RecoveryStore& store() const { return m_store; }

private:
    void remember_file();

    TournamentDocument& m_document;
    Desktop& m_desktop;
    QWidget* m_window;
    QString m_folder;
    RecoveryStore m_store;
    RecoveryKeeper m_keeper;
    PilotSource m_pilot_source;
    PilotTarget m_pilot_target;
    // The project file as it was when last loaded or saved.
    FileStamp m_project_stamp;
    QDateTime m_changed;
    bool m_keep = false;
};

// "The editor did not close properly. Recover the unsaved tournament "cup.tor" (changed 14:32)
// and the pilot "ace.plr"?"
QString recovery_question(const RecoveryCopy& copy);

} // namespace vrk
