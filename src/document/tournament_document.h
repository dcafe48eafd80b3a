#pragma once

#include "files/pilot_record.h" // check_pilot_file(), as Add pilot and "Locate..." prove a file
#include "files/recovery_copy.h"
#include "files/result.h"
#include "files/tournament_project.h"
#include "files/tournament_project_file.h"
#include "script_names.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

class QUndoStack;

namespace vrk {

class PilotListModel;

// The tournament being edited: its properties, its pilot entries in order, the project file it
// was loaded from or saved to, and what it was then (so that it knows whether it is changed),
// the script names of its exports, and what the tournament check compares with. The windows
// show it and change it only through the operations below, each a step on its history
// (undo_stack()) unless said otherwise.
class TournamentDocument : public QObject {
    Q_OBJECT
public:
    // As many pilots as a project file can hold.
    static constexpr int max_pilots = project_file::max_pilots;

    explicit TournamentDocument(QObject* parent = nullptr);
    ~TournamentDocument() override;

    // What it holds.
    const TournamentProperties& properties() const { return m_properties; }
    // The entries as the project file holds them; relative ones count from its folder.
    const QStringList& pilot_entries() const;
    int pilot_count() const;
    // Entry `row`'s absolute path, and all of them in order.
    QString pilot_path(int row) const;
    QStringList pilot_paths() const;
    // The absolute path of `entry`: a relative one counts from the project file's folder, or
    // from the current folder while there is no project file.
    QString resolve(const QString& entry) const;
    // The properties and the entries as a project file keeps them.
    TournamentProject project() const;
    // The project file, absolute and native; empty for a new tournament.
    const QString& file() const { return m_file; }
    // Whether the tournament differs from what was last saved, loaded or made by New.
    bool is_changed() const { return m_changed; }

    // The entries as a list view shows them (roles in pilot_roles.h).
    PilotListModel* pilot_model() const { return m_model; }
    // Every operation below but New, load and save is a command on this stack.
    QUndoStack* undo_stack() const { return m_undo; }

    // Operations. Each says what changed through the signals below.
    // Appends the entries, as one step.
    void add_pilots(const QStringList& entries);
    void remove_pilot(int row);
    // Moves entry `from` to place `to` (its place after the move).
    void move_pilot(int from, int to);
    // All entries at once, as one step.
    void replace_pilots(const QStringList& entries);
    // Entries `rows` now name `paths` (one each), as one step named `text`.
    void relink(const QList<int>& rows, const QStringList& paths, const QString& text);
    // Sets the properties. Edits that share a nonzero `edit` (one opening of the properties
    // dialog) make one step.
    void set_properties(const TournamentProperties& properties, int edit = 0);
    // A number for set_properties() that no earlier edit had.
    int begin_properties_edit() { return ++m_last_edit; }
    // The properties go back to their presets.
    void reset_properties();

    // File "New": an empty tournament without a file, and a fresh history.
    void reset();
    // Reads the project at `path` without changing anything.
    static Result<TournamentProject> read(const QString& path);
    // Takes `project`, read from `path`, as the tournament loaded; a fresh history.
    void take_loaded(const QString& path, const TournamentProject& project);
    // read() and take_loaded(); the error says what is wrong with the file.
    Status load(const QString& path);
    // The tournament a recovery copy kept: shown as it was and changed, with a fresh history.
    // Its file's version on disk is the unchanged state, as far as it can be read.
    void take_recovered(const TournamentRecovery& recovered);
    // Says why the tournament cannot be kept in a project file; success when it can.
    Status check_storable() const;
    // Writes the tournament to its file (which it must have), or to `path`, which then is its
    // file. Relative entries are written as they were loaded.
    Status save();
    Status save_as(const QString& path);
    // The tournament counts as changed until its next save, whatever it holds (it differs from
    // what another program made of its file).
    void mark_changed();
    // The user keeps this tournament over another program's version of its file: it counts as
    // changed, and the next save to that file asks first. Until the next save or load.
    void keep_mine();
    bool kept_mine() const { return m_kept_mine; }

    // The script names of the last export, for a tournament without a file (with a file, the
    // shell keeps them in its settings).
    const std::optional<ScriptNames>& unsaved_script_names() const { return m_script_names; }
    void set_unsaved_script_names(const std::optional<ScriptNames>& names);

    // The tournament check's memory: the entries as loaded or saved, against which it tells
    // moved Required Enemies, and which entry each renumbered entry's Required Enemy means.
    const QStringList& check_baseline() const { return m_check_baseline; }
    const QHash<QString, QString>& meant_enemies() const { return m_meant_enemies; }
    void set_meant_enemy(const QString& path, const QString& meant);
    // The entry that entry `row`'s Required Enemy number `enemy` was meant to name, as the
    // check finds it; empty when nothing is known.
    QString enemy_meant(int row, int enemy) const;
    void forget_meant_enemy(const QString& path);
    // The baseline is the list as it stands (after a relink on load).
    void take_check_baseline();

Q_SIGNALS:
    void changed_changed(bool changed);
    // The file was set by a load, a save as or New (empty).
    void file_changed(const QString& file);
    void properties_changed();
    // Any entry was added, removed, moved or repointed (the model tells which).
    void pilots_changed();
    // The tournament was written to `file`.
    void saved(const QString& file);
    // The tournament was replaced by a load or New.
    void replaced();

private:
    friend class DocumentCommand;
    // The changes the commands make, announced.
    void insert_entries(int row, const QStringList& entries);
    void remove_entries(int row, int count);
    void move_entry(int from, int to);
    void set_entries(const QList<int>& rows, const QStringList& entries);
    void replace_entries(const QStringList& entries);
    void apply_properties(const TournamentProperties& properties);

    void take_as_unchanged(const QString& file, const TournamentProject& project);
    void set_file(const QString& file);
    void update_changed();
    // The positions in [first, last) where the entries differ from the unchanged ones; a
    // position past the end of one list (but not of both) differs.
    int count_differing(int first, int last) const;
    // Runs `change` of the entries, keeping the count of differing positions for those in
    // [first, last) of the lists before and after it.
    template <class Change> void recount(int first, int last, Change change);
    Status write(const QString& path);

    TournamentProperties m_properties;
    PilotListModel* m_model = nullptr;
    QUndoStack* m_undo = nullptr;
    QString m_file;
    QString m_folder; // the file's, against which relative entries count
    TournamentProject m_unchanged;
    // How many positions of the entries differ from m_unchanged's, kept at every step, so that
    // no step compares the whole list.
    int m_differing = 0;
    bool m_changed = false;
    bool m_marked_changed = false;
    bool m_kept_mine = false;
    int m_last_edit = 0;
    std::optional<ScriptNames> m_script_names;
    QStringList m_check_baseline;
    QHash<QString, QString> m_meant_enemies;
};

} // namespace vrk
