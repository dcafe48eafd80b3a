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
class TournamentDocument;

// The "Tournament Properties " dialog: shows and edits the document's TournamentProperties. Each
// edit goes to the document at once, and the edits of one opening make one step of its
// history; what the document's properties become (a load, an undo) the fields show.
class TournamentPropertiesDialog : public DataDialog {
    Q_OBJECT
public:
    // What the description field takes by typing, counted as the project file stores the text
    // (a line break is two characters there).
    static constexpr qsizetype max_description_length = 65535;

    // Without a document the dialog holds the properties itself.
    TournamentPropertiesDialog(Desktop& desktop, QWidget* parent,
                               TournamentDocument* document = nullptr);

    // What the fields hold.
    TournamentProperties properties() const;
    // Puts `properties` in the fields (and so into the document).
    void set_properties(const TournamentProperties& properties);

    // The two Browse dialogs keep their last name for as long as this window exists.
    const FileDialog& picture_dialog() const { return m_picture_dialog; }
    const FileDialog& end_dialog() const { return m_end_dialog; }
    // The tournament picture, shown in a fold beside the frames; the end scene stays a name.
    PictureFold& picture_fold() const { return *m_picture_fold; }

protected:
    // Each opening is one step of the document's history.
    void showEvent(QShowEvent* event) override;

private:
    // A field was edited: the document takes the fields' properties.
    void send_to_document();
    // The document's properties changed: the fields show them.
    void show_document();
    void build_properties_frame();
    void build_description_frame();
    // Lets `dialog` pick a file that can be opened and puts its name (without folder) in `field`.
    void browse(FileDialog& dialog, QLineEdit* field);
    void limit_typed_description(int position, int removed, int added);
    qsizetype stored_description_length() const;

    Desktop& m_desktop;
    // The single-line fields in file order: Text1 .. Text16 and Text18. m_description is the
    // description.
    std::array<QLineEdit*, project_file::single_line_fields> m_text{};
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_browse_picture = nullptr;
    QPushButton* m_browse_end = nullptr;
    QPushButton* m_save_and_return = nullptr;
    PictureFold* m_picture_fold = nullptr;
    FileDialog m_picture_dialog{QStringLiteral("*.pcx"), QStringLiteral("pcx"),
                                QStringLiteral("Open PCX image for face")};
    FileDialog m_end_dialog{QStringLiteral("*.bk"), QStringLiteral("bk")};

    qsizetype m_description_length = 0;
    bool m_setting_description = false;
    TournamentDocument* m_document = nullptr;
    // The fields are being filled from the document.
    bool m_showing = false;
    int m_edit = 0;
};

} // namespace vrk
