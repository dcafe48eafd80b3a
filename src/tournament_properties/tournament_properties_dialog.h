#pragma once

#include "files/tournament_project.h"
#include "files/tournament_project_file.h"
#include "ui/desktop.h"

#include "ui/data_dialog.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vrk {

class PictureFold;

// "Tournament Properties " (Form5): edits and, while the program runs, holds the current
// TournamentProperties. Its fields are the store: properties() reads them and set_properties()
// writes them, so File "Save", "Load" and "Export to VRK" see exactly what the user sees.
class TournamentPropertiesDialog : public DataDialog {
    Q_OBJECT
public:
    // What the description field takes by typing, counted as the project file stores the text
    // (a line break is two characters there).
    static constexpr qsizetype max_description_length = 65535;

    TournamentPropertiesDialog(Desktop& desktop, QWidget* parent);

    TournamentProperties properties() const;
    void set_properties(const TournamentProperties& properties);

    // The two Browse dialogs keep their last name for as long as this window exists.
    const FileDialog& picture_dialog() const { return CommonDialog1; }
    const FileDialog& end_dialog() const { return CommonDialog2; }
    // The tournament picture, shown in a fold beside the frames; the end scene stays a name.
    PictureFold& picture_fold() const { return *m_picture_fold; }

public Q_SLOTS:
    void Command1_Click(); // Browse for the tournament picture
    void Command2_Click(); // Browse for the tournament end
    void Command3_Click(); // Save and Return

private:
    void build_properties_frame();
    void build_description_frame();
    // Lets `dialog` pick a file that can be opened and puts its name (without folder) in `field`.
    void browse(FileDialog& dialog, QLineEdit* field);
    void limit_typed_description(int position, int removed, int added);
    qsizetype stored_description_length() const;

    Desktop& m_desktop;
    // The single-line fields in file order: Text1 .. Text16 and Text18. Text17 is the description.
    std::array<QLineEdit*, project_file::single_line_fields> m_text{};
    QPlainTextEdit* Text17 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    PictureFold* m_picture_fold = nullptr;
    FileDialog CommonDialog1{QStringLiteral("*.pcx"), QStringLiteral("pcx"),
                             QStringLiteral("Open PCX image for face")};
    FileDialog CommonDialog2{QStringLiteral("*.bk"), QStringLiteral("bk")};

    qsizetype m_description_length = 0;
    bool m_setting_description = false;
};

} // namespace vrk
