#include "data_windows.h"

#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "tournament_properties/tournament_properties_dialog.h"

namespace vrk {

DataWindows::DataWindows(QWidget* owner, Desktop& desktop, TournamentDocument* document)
    : form2([this, owner, &desktop] { return new PilotEditor(form3, form4, desktop, owner); }),
      form3([owner] { return new SecretOptionsDialog(owner); }),
      form4([owner, &desktop] { return new PhotoDialog(desktop, owner); }),
      form5([owner, &desktop, document] {
          return new TournamentPropertiesDialog(desktop, owner, document);
      })
{
}

DataWindows::~DataWindows() = default;

void DataWindows::discard_all()
{
    form2.discard();
    form3.discard();
    form4.discard();
    form5.discard();
}

} // namespace vrk
