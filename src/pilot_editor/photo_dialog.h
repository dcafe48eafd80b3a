#pragma once

#include "files/pilot_record.h"
#include "pilot_controls.h"
#include "ui/desktop.h"

#include "ui/data_dialog.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

// "Pilot Photo editor" (Form4): the pilot's face picture name, photo number and sex, items 56 to
// 58 of the pilot. The picture itself is never read; only its name without folder is kept.
class PhotoDialog : public DataDialog {
    Q_OBJECT
public:
    PhotoDialog(Desktop& desktop, QWidget* parent);

    void apply(const PilotRecord& record);
    void read_into(PilotRecord& record) const;

    // Browse keeps its last name for as long as this window exists.
    const FileDialog& browse_dialog() const { return CommonDialog1; }

public Q_SLOTS:
    void Command1_Click(); // Browse
    void Command2_Click(); // Save and return

private:
    void arrange();

    Desktop& m_desktop;
    QGroupBox* m_frame = nullptr;
    QLabel* m_filename_label = nullptr;
    QLabel* m_sex_label = nullptr;
    QLabel* m_number_label = nullptr;
    PilotControls m_controls;    // items 56 to 58
    QLineEdit* Text1 = nullptr;  // the picture's name
    QComboBox* Combo1 = nullptr; // the sex
    QWidget* m_number = nullptr; // the photo number, never shown
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    FileDialog CommonDialog1{QStringLiteral("*.pcx"), QStringLiteral("pcx"),
                             QStringLiteral("Open PCX image for face")};
};

} // namespace vrk
