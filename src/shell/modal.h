#pragma once

class QDialog;
class QWidget;

namespace vrk {

// Centres a window on the screen that `near` is on (or the primary screen).
void center_on_screen(QWidget& window, QWidget* near = nullptr);
// Centres a window over another one.
void center_over(QWidget& window, const QWidget& owner);

// Shows a dialog modal to the whole program without blocking the caller; the dialog's
// finished() signal tells when the user is done with it.
void show_modal(QDialog& dialog);

} // namespace vrk
