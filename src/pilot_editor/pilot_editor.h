#pragma once

#include "files/pilot_record.h"
#include "pilot_controls.h"
#include "pilot_editor/rules/pilot_fields.h"
#include "ui/data_dialog.h"
#include "ui/desktop.h"
#include "ui/window_slot.h"

#include <QDialog>

#include <array>

class QFile;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

class PhotoDialog;
class SecretOptionsDialog;
class SpinArrows;

// "Player add/edit" (Form2): builds one pilot, loads it from a pilot file and saves it to one.
// It holds items 1 to 37 and 59 to 92 itself; the secret options (Form3) and photo (Form4)
// dialogs hold the rest and outlive it.
class PilotEditor : public DataDialog {
    Q_OBJECT
public:
    // The two sibling dialogs live in slots of the owner: they outlive the editor.
    PilotEditor(WindowSlot<SecretOptionsDialog>& form3, WindowSlot<PhotoDialog>& form4,
                Desktop& desktop, QWidget* parent);

    // The pilot as the three windows hold it (Form3 and Form4 come into being if need be).
    PilotRecord record() const;
    // Puts a pilot into the three windows; every box's rule acts as on typed text.
    void apply(const PilotRecord& record);

    const FileDialog& file_dialog() const { return CommonDialog1; }

    // Reads the pilot file at `path` as Load reads a chosen one, without a dialog; a file that
    // cannot be opened or read is reported and changes nothing. Once read, Save's dialog starts
    // at that name for as long as this editor lives (or until Load reads another file).
    bool load_file(const QString& path);

Q_SIGNALS:
    // Save wrote the pilot to the file at `path`.
    void pilot_saved(const QString& path);

public Q_SLOTS:
    void cmdsave_Click();
    void cmdreturn_Click();
    void cmdload_Click();
    void cmdsecret_Click();
    void cmdphoto_Click();

    void txtarmsp_Change();
    void txtarmpw_Change();
    void txtlegsp_Change();
    void txtlegpw_Change();
    void txtarmour_Change();
    void txtstunres_Change();
    void txtspeed_Change();
    void txtpower_Change();
    void txtendur_Change();
    void txtoff_Change();
    void txtdef_Change();
    void txtatnorm_Change();
    void txtathyp_Change();
    void txtatjmp_Change();
    void txtatdef_Change();
    void txtatsnyp_Change();
    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Text4_Change();
    void Text5_Change();
    void Text6_Change();
    void Text7_Change();
    void Text8_Change();
    void Text9_Change();
    void Text10_Change();
    void Text12_Change();
    void Text13_Change();
    void Text14_Change();
    void VScroll29_Change();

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
    Group& add_group(Group& group, const QString& title, QRect place);
    // The rows of the group's fields, in the table's order.
    void add_rows(Group& group, PilotGroup fields);
    // One of the editor's command buttons.
    QPushButton* add_command(const char* name, const QString& caption, QRect place,
                             void (PilotEditor::*handler)());
    // Places every row with the current font; false if some text does not fit.
    bool arrange();
    // The range rule of the box that `handler` is connected to.
    void run_rule(void (PilotEditor::*handler)());

    // Load's reader: the whole file, then the three windows; a broken file is reported.
    bool read_pilot(QFile& file, const QString& path);

    // Fails for the first text field the pilot file cannot give back, telling the user which.
    Status check_fields_storable(const PilotRecord& record) const;
    void write_pilot(const QString& path, const PilotRecord& record);

    WindowSlot<SecretOptionsDialog>& m_form3;
    WindowSlot<PhotoDialog>& m_form4;
    Desktop& m_desktop;

    PilotControls m_controls; // the fields holding items 1 to 37 and 59 to 92
    QList<Group*> m_groups;
    QList<std::pair<QPushButton*, QRect>> m_buttons; // with their places as drawn
    Group m_personal, m_attitudes, m_specs, m_appreciations, m_money, m_misc;
    QGroupBox* m_enhancement = nullptr;
    QList<QLabel*> m_grid_labels; // the column numbers, then the robots

    std::array<std::array<QWidget*, 3>, robot_count> m_grid{};
    QLineEdit* m_forget_shown = nullptr; // Text11
    SpinArrows* VScroll29 = nullptr;

    // Load and Save share it; each command sets it back to its pattern when it ends.
    FileDialog CommonDialog1{QStringLiteral("*.plr"), QStringLiteral("plr")};
    // The file load_file() read, which Save offers first; empty: none.
    QString m_save_name;
};

} // namespace vrk
