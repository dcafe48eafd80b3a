// File "Save", "Load" and "Export to VRK".
#include "main_window.h"

namespace vrk {

void MainWindow::mnufilesafe_Click() {}

void MainWindow::mnufileload_Click() {}

void MainWindow::mnufileexport_Click() {}

} // namespace vrk
