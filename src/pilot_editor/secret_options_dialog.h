#pragma once

#include "files/pilot_record.h"
#include "pilot_controls.h"

#include "ui/data_dialog.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

// "Secret options" (Form3): the secret flag and the conditions that go with it, items 38 to 55
// of the pilot. It saves nothing itself; the pilot editor's Load and Save fill and read it.
class SecretOptionsDialog : public DataDialog {
    Q_OBJECT
public:
    explicit SecretOptionsDialog(QWidget* parent);

    // Items 38 to 55 of `record` into the controls; the boxes' rules act as on typed text.
    void apply(const PilotRecord& record);
    // The controls into items 38 to 55 of `record`.
    void read_into(PilotRecord& record) const;

public Q_SLOTS:
    void Command1_Click(); // Save and return
    void Text3_Change();
    void Text4_Change();
    void Text5_Change();
    void Text6_Change();

private:
    struct Row {
        QLabel* label = nullptr;
        QCheckBox* check = nullptr;
        QWidget* value = nullptr;
        QLabel* caption = nullptr;
    };
    void arrange();
    // The rule of the box of that name.
    void run_rule(const QString& control);

    QGroupBox* m_frame = nullptr;
    QFrame* m_line = nullptr;
    QPushButton* Command1 = nullptr;
    QList<Row> m_rows;
    PilotControls m_controls; // items 38 to 55
};

} // namespace vrk
