#pragma once

// What the shell's tests share: the main window with its document and controllers, on a
// scripted desktop, and the look-ups of its pilot list.
#include "document/pilot_list_model.h"
#include "document/pilot_roles.h"
#include "document/tournament_document.h"
#include "shell/check_controller.h"
#include "shell/export_controller.h"
#include "shell/main_window.h"
#include "shell/pilot_list_view.h"
#include "support/scripted_desktop.h"

#include <QLineEdit>
#include <QModelIndex>
#include <QRect>

#include <memory>

namespace vrk::testing {

// A main window on a scripted desktop, shown and active.
struct MainWindowFixture {
    // `settings`: null for the window's own, kept for as long as it exists.
    bool open(Settings* settings = nullptr);
    void close();

    std::unique_ptr<ScriptedDesktop> desktop;
    std::unique_ptr<MainWindow> window;
};

// The pilot list (List1) of `window`, and the find box above it.
PilotListView* pilot_list(const MainWindow& window);
QLineEdit* list_find_box(const MainWindow& window);
// Entry `row` of the list, and where it is drawn.
QModelIndex list_entry(const PilotListView& list, int row);
QRect entry_rect(const PilotListView& list, int row);
// What the model gives for entry `row` in `role`, as text.
QString entry_text(const PilotListView& list, int row, int role = Qt::DisplayRole);

} // namespace vrk::testing
