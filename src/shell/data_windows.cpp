#include "data_windows.h"

#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "tournament_properties/tournament_properties_dialog.h"

namespace vrk {

DataWindows::DataWindows(QWidget* owner, Desktop& desktop, TournamentDocument* document)
    : pilot_editor([this, owner, &desktop] {
          auto* editor = new PilotEditor(secret_options, photo, desktop, owner);
          if (pilot_editor_made)
              pilot_editor_made(*editor);
          return editor;
      }),
      secret_options([owner] { return new SecretOptionsDialog(owner); }),
      photo([owner, &desktop] { return new PhotoDialog(desktop, owner); }),
      properties([owner, &desktop, document] {
          return new TournamentPropertiesDialog(desktop, owner, document);
      })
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

} // namespace vrk
