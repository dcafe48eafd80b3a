#include "data_windows.h"

#include "document/tournament_document.h"
#include "export/tournament_check.h"
#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/picture_fold.h"
#include "ui/picture_preview.h"

#include <QFileInfo>

namespace vrk {
namespace {

// The picture `name` as the photo tool will open it: in the folder of the last export's photo
// script, as the tool found from there sees names (`photos_or_none`, null before the first
// export); else where the user may have meant it, with a note that the tool will not see it.
PictureFound find_as_photo_tool_sees(const QString& name, const PhotoFolder* photos_or_none,
                                     const QString& project_folder)
{
    PictureSearch search;
    search.project_folder = project_folder;
    if (!photos_or_none || name.trimmed().isEmpty())
        return find_picture(name, search);
    const PhotoFolder& photos = *photos_or_none;
    const FolderFiles files(photos.folder);
    const PhotoLookup lookup = find_photo_as_tool_sees(name, photos, &files);
    if (lookup.found())
        return {lookup.path, {}};
    if (lookup.outcome == PhotoLookup::Outcome::NotDosName && !lookup.path.isEmpty())
        return {lookup.path, QStringLiteral("%1 %2").arg(lookup.name, lookup.reason)};
    // Not where the tool looks: the notes say where else it is, or why it is nowhere.
    search.photo_folder = photos.folder;
    search.tool_ignores_case = photos.case_insensitive;
    return find_picture(name, search);
}

} // namespace

DataWindows::DataWindows(QWidget* owner, Desktop& desktop, TournamentDocument* document)
    : pilot_editor([this, owner, &desktop] {
          auto* editor = new PilotEditor(secret_options, photo, desktop, owner);
          if (pilot_editor_made)
              pilot_editor_made(*editor);
          return editor;
      }),
      secret_options([owner] { return new SecretOptionsDialog(owner); }),
      photo([this, owner, &desktop] {
          auto* dialog = new PhotoDialog(desktop, owner);
          dialog->picture_preview().set_lookup(picture_lookup());
          return dialog;
      }),
      properties([this, owner, &desktop, document] {
          auto* dialog = new TournamentPropertiesDialog(desktop, owner, document);
          dialog->picture_fold().preview().set_lookup(picture_lookup());
          return dialog;
      }),
      m_document(document)
{
}

DataWindows::~DataWindows() = default;

void DataWindows::discard_all()
{
    pilot_editor.discard();
    secret_options.discard();
    photo.discard();
    properties.discard();
}

PictureLookup DataWindows::picture_lookup()
{
    return [this](const QString& name) {
        const QString photo_script = last_photo_script ? last_photo_script() : QString();
        const QString project = m_document ? m_document->file() : QString();
        return find_as_photo_tool_sees(
            name, photo_script.isEmpty() ? nullptr : &photo_folder_of(photo_script),
            project.isEmpty() ? QString() : QFileInfo(project).absolutePath());
    };
}

const PhotoFolder& DataWindows::photo_folder_of(const QString& photo_script)
{
    if (!m_photo_folder || m_photo_folder_script != photo_script) {
        m_photo_folder = photo_folder_of_script(photo_script);
        m_photo_folder_script = photo_script;
    }
    return *m_photo_folder;
}

} // namespace vrk
