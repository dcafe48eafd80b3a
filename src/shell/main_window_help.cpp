// Help "About" and "Notes".
#include "main_window.h"

namespace vrk {

void MainWindow::mnuabout_Click() {}

void MainWindow::mnunotes_Click() {}

} // namespace vrk
