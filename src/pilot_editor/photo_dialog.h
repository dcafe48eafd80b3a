#pragma once

#include "pilot_part_dialog.h"
#include "ui/desktop.h"
#include "ui/picture_preview.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

// "Pilot Photo editor" (Form4): the pilot's face picture name, photo number and sex, items 56 to
// 58 of the pilot. Only the picture's name without folder is kept; the picture is shown beside
// the fields, as the photo tool will find it.
class PhotoDialog : public PilotPartDialog {
    Q_OBJECT
public:
    PhotoDialog(Desktop& desktop, QWidget* parent);

    // Browse keeps its last name for as long as this window exists.
    const FileDialog& browse_dialog() const { return CommonDialog1; }
    // Shows the picture the Filename box names; its lookup says where the photo tool looks.
    PicturePreview& picture_preview() const { return *m_preview; }

public Q_SLOTS:
    void Command1_Click(); // Browse
    void Command2_Click(); // Save and return

private:
    void arrange();

    Desktop& m_desktop;
    QLabel* m_filename_label = nullptr;
    QLabel* m_sex_label = nullptr;
    QLabel* m_number_label = nullptr;
    QLineEdit* Text1 = nullptr;  // the picture's name
    QComboBox* Combo1 = nullptr; // the sex
    QWidget* m_number = nullptr; // the photo number, never shown
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    PicturePreview* m_preview = nullptr;
    FileDialog CommonDialog1{QStringLiteral("*.pcx"), QStringLiteral("pcx"),
                             QStringLiteral("Open PCX image for face")};
};

} // namespace vrk
