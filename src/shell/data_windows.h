#pragma once

#include "export/tournament_check.h"
#include "ui/picture_lookup.h"
#include "ui/window_slot.h"

#include <functional>
#include <optional>

namespace vrk {

class Desktop;
class PilotEditor;
class SecretOptionsDialog;
class PhotoDialog;
class TournamentPropertiesDialog;
class TournamentDocument;

// The four windows that hold the tournament's data while the program runs. The secret options
// and photo dialogs outlive the pilot editor, so they hang off the main window, not the editor.
class DataWindows {
public:
    // With `document`, the properties dialog shows and edits its properties.
    DataWindows(QWidget* owner, Desktop& desktop, TournamentDocument* document = nullptr);
    ~DataWindows();

    WindowSlot<PilotEditor> pilot_editor;
    WindowSlot<SecretOptionsDialog> secret_options;
    WindowSlot<PhotoDialog> photo;
    WindowSlot<TournamentPropertiesDialog> properties;

    // File "New".
    void discard_all();

    // Told of each pilot editor as it is made (the recovery copy follows its edits).
    std::function<void(PilotEditor&)> pilot_editor_made;

    // The photo script of the tournament's last export, or nothing: the pictures are shown as
    // the photo tool will find them beside it.
    std::function<QString()> last_photo_script;

private:
    PictureLookup picture_lookup();
    // Where the photo tool found from `photo_script`'s folder looks, and how it sees names.
    // Finding the tool searches PATH: too slow to do again for each key typed in a picture's
    // name, so it is done again only for another photo script.
    const PhotoFolder& photo_folder_of(const QString& photo_script);

    TournamentDocument* m_document = nullptr;
    QString m_photo_folder_script;
    std::optional<PhotoFolder> m_photo_folder;
};

} // namespace vrk
