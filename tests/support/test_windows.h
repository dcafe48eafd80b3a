#pragma once

#include <QString>

class QWidget;

namespace vrk::testing {

// The visible top-level window called `name`, or null.
QWidget* shown_window(const QString& name);
// Destroys the windows that were closed or discarded (their deleteLater has run).
void drop_discarded_windows();

} // namespace vrk::testing
