#pragma once

#include "files/pilot_record.h"
#include "pilot_controls.h"
#include "ui/data_dialog.h"

#include <QSize>

class QGroupBox;
class QPushButton;

namespace vrk {

// What the secret options and photo dialogs share: a captioned frame holding a part of the
// pilot, and under it a "Save and return" button across the frame's width. They save nothing
// themselves; the pilot editor's Load and Save fill and read them.
class PilotPartDialog : public DataDialog {
    Q_OBJECT
public:
    // The record's items that this dialog holds into its controls; the boxes' rules act as on
    // typed text.
    void apply(const PilotRecord& record) { m_controls.apply(record); }
    // The controls into the record's items that this dialog holds.
    void read_into(PilotRecord& record) const { m_controls.read_into(record); }
    const PilotControls& controls() const { return m_controls; }

protected:
    static constexpr int margin = 8;

    PilotPartDialog(QWidget* parent, const QString& object_name, const QString& title,
                    const QString& frame_title);

    // The "Save and return" button, with its object name; it hides the dialog, keeping its
    // values.
    QPushButton* add_return_button(const QString& object_name);
    // The frame at the dialog's margin with `frame_size`, the button under it, and the window
    // fixed around both.
    void fit_around_frame(QSize frame_size);

    QGroupBox* m_frame = nullptr;
    PilotControls m_controls;

private:
    QPushButton* m_return = nullptr;
};

} // namespace vrk
