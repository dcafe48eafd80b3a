#pragma once

#include "pilot_part_dialog.h"

#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vrk {

// "Secret options" (Form3): the secret flag and the conditions that go with it, items 38 to 55
// of the pilot. It saves nothing itself; the pilot editor's Load and Save fill and read it.
class SecretOptionsDialog : public PilotPartDialog {
    Q_OBJECT
public:
    explicit SecretOptionsDialog(QWidget* parent);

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
    // The rule of the box that `handler` is connected to.
    void run_rule(void (SecretOptionsDialog::*handler)());

    QFrame* m_line = nullptr;
    QPushButton* Command1 = nullptr;
    QList<Row> m_rows;
};

} // namespace vrk
