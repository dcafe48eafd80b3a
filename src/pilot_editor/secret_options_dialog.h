#pragma once

#include "pilot_part_dialog.h"

#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QWidget;

namespace vrk {

// "Secret options": the pilot's secret flag and the conditions that go with it. It saves nothing
// itself; the pilot editor's Load and Save fill and read it.
class SecretOptionsDialog : public PilotPartDialog {
    Q_OBJECT
public:
    explicit SecretOptionsDialog(QWidget* parent);

private:
    struct Row {
        QLabel* label = nullptr;
        QCheckBox* check = nullptr;
        QWidget* value = nullptr;
        QLabel* caption = nullptr;
    };
    void arrange();

    QFrame* m_line = nullptr;
    QList<Row> m_rows;
};

} // namespace vrk
