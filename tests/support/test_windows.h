#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vrk::testing {

// The visible top-level window called `name`, or null.
QWidget* shown_window(const QString& name);
// Destroys the windows that were closed or discarded (their deleteLater has run).
void drop_discarded_windows();

// Runs xdotool with `arguments` and returns what it printed.
QString xdotool(const QStringList& arguments);
// The first visible window of the process `pid` whose title matches `title` (a regular
// expression), as xdotool names it, or empty.
QString visible_window(qint64 pid, const QString& title);
// The same, waited for up to `timeout_ms`.
QString wait_for_window(qint64 pid, const QString& title, int timeout_ms = 20000);

} // namespace vrk::testing
