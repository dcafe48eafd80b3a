#pragma once

#include "files/pilot_record.h"
#include "files/recovery_copy.h"
#include "pilot_controls.h"
#include "pilot_history.h"
#include "pilot_rules/pilot_fields.h"
#include "ui/data_dialog.h"
#include "ui/desktop.h"
#include "ui/window_slot.h"

#include <QDialog>

#include <QFileSystemWatcher>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QFile;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QUndoStack;

namespace vrk {

class PhotoDialog;
class SecretOptionsDialog;
class SpinArrows;

// "Player add/edit": builds one pilot, loads it from a pilot file and saves it to one. It holds
// most of the pilot's fields itself; the secret options and photo dialogs hold the rest and
// outlive it.
//
// Every edit of the pilot, in the editor and in its two dialogs, is a step of the pilot's history
// (Edit > Undo, Ctrl+Z), which lasts while the pilot stays in the editor.
class PilotEditor : public DataDialog, private PilotFieldsView {
    Q_OBJECT
public:
    // The two sibling dialogs live in slots of the owner: they outlive the editor.
    PilotEditor(WindowSlot<SecretOptionsDialog>& secret_options, WindowSlot<PhotoDialog>& photo,
                Desktop& desktop, QWidget* parent);
    ~PilotEditor() override;

    // The pilot as the three windows hold it (the two dialogs come into being if need be).
    PilotRecord record() const;
    // Puts a pilot into the three windows; every box's rule acts as on typed text. It is one
    // step of the history, named `step`.
    void apply(const PilotRecord& record, const QString& step = QStringLiteral("Load"));

    // The pilot's history: its undo and redo, and its clean state (what was loaded or saved).
    QUndoStack& undo_stack() { return m_history->stack(); }
    // Edit > Undo and Redo, also reached from the two dialogs while they are shown over it.
    QAction* undo_action() const { return m_undo; }
    QAction* redo_action() const { return m_redo; }

    const FileDialog& file_dialog() const { return m_file_dialog; }

    // Reads the pilot file at `path` as Load reads a chosen one, without a dialog, and starts
    // the pilot's history afresh; a file that cannot be opened or read is reported and changes
    // nothing. Once read, it is the pilot's file.
    bool load_file(const QString& path);
    // The pilot's file: the one last loaded or saved; empty for a new pilot. Save writes to it,
    // the title names it, and a change to it by another program is offered for reloading.
    const QString& file() const { return m_file; }
    // The user keeps this pilot over another program's version of its file: it counts as
    // changed, and the next Save to that file asks before it replaces that version. Until the
    // pilot's file is next loaded or saved.
    void keep_mine();
    bool kept_mine() const { return m_kept_mine; }
    // The pilot's file as it was when last loaded or saved: the version the pilot on screen is
    // based on, which a recovery copy compares with the file as it finds it.
    const FileStamp& file_stamp() const { return m_file_stamp; }
    // Shows a pilot a recovery copy kept as the unsaved work it was (a step named "Recover"),
    // over the file it belongs to as that file is now; that stays its file even where it cannot
    // be read or is gone. Where the file changed or went since the pilot was based on it, the
    // pilot is kept over it (keep_mine()).
    void take_recovered(const PilotRecovery& recovered);

Q_SIGNALS:
    // Save wrote the pilot to the file at `path`.
    void pilot_saved(const QString& path);

public Q_SLOTS:
    // The command buttons and menus. Save writes the pilot to its file, or asks for a name as
    // Save As does when it has none; after Keep mine it asks first whether to replace the
    // other program's version.
    void save_pilot();
    void save_pilot_as();
    // Closes the editor; its own fields are discarded without a question.
    void return_without_saving();
    void load_pilot();
    void show_secret_options();
    void show_photo();

private:
    struct Row {
        int item = 0;
        QLabel* label = nullptr; // none for a field beside another row's field
        QWidget* field = nullptr;
        QLabel* caption = nullptr; // range caption, if any
    };
    struct Group {
        QGroupBox* box = nullptr;
        QList<Row> rows;
    };

    void build();
    void build_menus();
    Group& add_group(Group& group, const QString& title, QRect place);
    // The rows of the group's fields, in the table's order.
    void add_rows(Group& group, PilotGroup fields);
    // One of the editor's command buttons.
    QPushButton* add_command(const char* name, const QString& caption, QRect place,
                             void (PilotEditor::*handler)());
    // Places every row with the current font; false if some text does not fit.
    bool arrange();
    // Shows Forget's position in its box.
    void show_forget();

    // The history's view of the three windows.
    void show_item(const PilotRecord& record, int item) override;
    // A control of one of the three windows changed its value.
    void on_field_edited(int item);
    // The control holding `item`, in whichever window holds it.
    QWidget* field_control(int item) const;
    // The dialog of `slot`, its edits going onto the history (a new one from now on).
    template <class W> W& dialog(WindowSlot<W>& slot, QPointer<W>& seen) const;
    SecretOptionsDialog& secret_options() const { return dialog(m_secret_options, m_seen_secret); }
    PhotoDialog& photo() const { return dialog(m_photo, m_seen_photo); }
    // The pilot as the windows hold it, a dialog not yet made counting with its defaults.
    PilotRecord shown_without_making() const;
    // Records the controls of `controls`' edits; a pick in a list is a step of its own.
    void record_edits(const PilotControls& controls) const;
    // Shows one of the two dialogs over the editor; leaving it by its close box discards its
    // values, a step named `step`.
    template <class W> void show_over(WindowSlot<W>& slot, QPointer<W>& seen, const QString& step);

    // Load's reader: the whole file; a broken file is reported.
    std::optional<PilotRecord> read_pilot(QFile& file, const QString& path);
    // Puts a pilot into the three windows and starts a fresh history with it.
    void take_pilot(const PilotRecord& record);
    std::optional<PilotRecord> storable_record();
    // `path` is the pilot's file now, as it stands on disk, and what the fields hold is clean.
    void keep_file(const QString& path);
    // "*ace.plr - Player add/edit": the file's name, "*" while the fields differ from it.
    void show_title();
    // The pilot's file or its folder changed: if another program changed the file, asks
    // whether to reload it or keep this pilot over it.
    void check_file_on_disk();
    // After Keep mine, whether the user lets the pilot replace the other program's version of
    // `path` (its own file); true for any other file.
    bool may_replace(const QString& path);

protected:
    // The close box and Alt+F4 ask first when the fields differ from the pilot's file.
    void closeEvent(QCloseEvent* event) override;

private:
    // Fails for the first text field the pilot file cannot give back, telling the user which.
    Status check_fields_storable(const PilotRecord& record) const;
    void write_pilot(const QString& path, const PilotRecord& record);

    WindowSlot<SecretOptionsDialog>& m_secret_options;
    WindowSlot<PhotoDialog>& m_photo;
    Desktop& m_desktop;
    mutable QPointer<SecretOptionsDialog> m_seen_secret;
    mutable QPointer<PhotoDialog> m_seen_photo;
    std::unique_ptr<PilotHistory> m_history;
    int m_loading = 0;           // while Load fills the fields, their edits are one step
    QWidget* m_client = nullptr; // everything below the menu bar
    QMenuBar* m_menu_bar = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;

    PilotControls m_controls; // the fields of the editor itself
    QList<Group*> m_groups;
    QList<std::pair<QPushButton*, QRect>> m_buttons; // with their places as drawn
    Group m_personal, m_attitudes, m_specs, m_appreciations, m_money, m_misc;
    QGroupBox* m_enhancement = nullptr;
    QList<QLabel*> m_grid_labels; // the column numbers, then the robots

    std::array<std::array<QWidget*, 3>, robot_count> m_grid{};
    QLineEdit* m_forget_shown = nullptr; // Forget's position, as the game reads it
    SpinArrows* m_forget = nullptr;

    // Load and Save share it; each command sets it back to its pattern when it ends.
    FileDialog m_file_dialog{QStringLiteral("*.plr"), QStringLiteral("plr")};
    QString m_file;
    QByteArray m_file_bytes;      // as last loaded or saved: a change by another program differs
    FileStamp m_file_stamp;       // the same, for a recovery copy to compare
    QFileSystemWatcher m_watcher; // the pilot's file and its folder
    bool m_asking_about_file = false;
    bool m_kept_mine = false;
};

} // namespace vrk
