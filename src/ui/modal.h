#pragma once

class QDialog;
class QWidget;

#include <Qt>

namespace vrk {

// A fixed window with a title and a close box, and neither minimise nor maximise button.
inline constexpr Qt::WindowFlags fixed_dialog_flags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::WindowSystemMenuHint;

// Centres a window on the screen that `near` is on (or the primary screen). A fixed window too
// big for that screen is first made to fit, its contents scrolled (fit_to_screen()).
void center_on_screen(QWidget& window, QWidget* near = nullptr);
// Centres a window over another one, made to fit and kept on the owner's screen.
void center_over(QWidget& window, const QWidget& owner);

// Shows a dialog modal to the whole program without blocking the caller; the dialog's
// finished() signal tells when the user is done with it.
void show_modal(QDialog& dialog);

} // namespace vrk
