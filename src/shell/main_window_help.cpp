// Help "About" and "Notes".
#include "main_window.h"

#include "about_window.h"
#include "notes_window.h"
#include "ui/modal.h"

namespace vrk {

// Both windows discard themselves when closed, so each opening starts afresh.
void MainWindow::mnuabout_Click()
{
    show_modal(*new AboutWindow(this));
}

void MainWindow::mnunotes_Click()
{
    show_modal(*new NotesWindow(this));
}

} // namespace vrk
