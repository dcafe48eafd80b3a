/*
 * Builds a main window over a scripted desktop and finds the pilot list in it. A test calls open
 * first, passes the window to pilot_list, then the list to the entry look-ups, which all go
 * through list_entry.
 */
#include "main_window_fixture.h"

#include <QTest>

namespace vrk::testing {

bool MainWindowFixture::open(Settings* settings)
{
    desktop = std::make_unique<ScriptedDesktop>();
    window = settings ? std::make_unique<MainWindow>(*desktop, *settings)
                      : std::make_unique<MainWindow>(*desktop);
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

void MainWindowFixture::close()
{
    // The window goes first because it was built on a reference to the desktop.
    window.reset();
    desktop.reset();
}

PilotListView* pilot_list(const MainWindow& window)
{
    return window.findChild<PilotListView*>(QStringLiteral("List1"));
}

QLineEdit* list_find_box(const MainWindow& window)
{
    return window.findChild<QLineEdit*>(QStringLiteral("txtlistfind"));
}

QModelIndex list_entry(const PilotListView& list, int row)
{
    return list.model()->index(row, 0);
}

QRect entry_rect(const PilotListView& list, int row)
{
    return list.visualRect(list_entry(list, row));
}

QString entry_text(const PilotListView& list, int row, int role)
{
    return list_entry(list, row).data(role).toString();
}

} // namespace vrk::testing
