// Help "About" and "Notes".
#include "main_window.h"

#include "about_window.h"
#include "notes_window.h"
#include "ui/modal.h"
#include "ui/window_place.h"

namespace vrk {

namespace {

// The window system places the window; a screen too small for it makes it scroll.
void show_placed_by_system(QDialog& window, const QWidget& owner)
{
    fit_to_screen(window, owner.screen());
    show_modal(window);
}

} // namespace

// Both windows discard themselves when closed, so each opening starts afresh.
void MainWindow::mnuabout_Click()
{
    show_placed_by_system(*new AboutWindow(this), *this);
}

void MainWindow::mnunotes_Click()
{
    show_placed_by_system(*new NotesWindow(this), *this);
}

} // namespace vrk
