#pragma once

#include "pilot_part_dialog.h"
#include "ui/desktop.h"
#include "ui/picture_preview.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

// "Pilot Photo editor": the pilot's face picture name, photo number and sex. Only the picture's
// name without folder is kept; the picture is shown beside the fields, as the photo tool will
// find it.
class PhotoDialog : public PilotPartDialog {
    Q_OBJECT
public:
    PhotoDialog(Desktop& desktop, QWidget* parent);

    // Browse keeps its last name for as long as this window exists.
    const FileDialog& browse_dialog() const { return m_browse_dialog; }
    // Shows the picture the Filename box names; its lookup says where the photo tool looks.
    PicturePreview& picture_preview() const { return *m_preview; }

public Q_SLOTS:
    // Puts the name of a picture file the user picks into the Filename box.
    void browse_for_photo();

private:
    void arrange();

    Desktop& m_desktop;
    QLabel* m_filename_label = nullptr;
    QLabel* m_sex_label = nullptr;
    QLabel* m_number_label = nullptr;
    QLineEdit* m_filename = nullptr; // the picture's name
    QComboBox* m_sex = nullptr;
    QWidget* m_number = nullptr; // the photo number, never shown
    QPushButton* m_browse = nullptr;
    PicturePreview* m_preview = nullptr;
    FileDialog m_browse_dialog{QStringLiteral("*.pcx"), QStringLiteral("pcx"),
                               QStringLiteral("Open PCX image for face")};
};

} // namespace vrk
