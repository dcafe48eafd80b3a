#include "modal.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace vrk {

void center_on_screen(QWidget& window, QWidget* near)
{
    QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void center_over(QWidget& window, const QWidget& owner)
{
    QRect frame = window.frameGeometry();
    frame.moveCenter(owner.frameGeometry().center());
    window.move(frame.topLeft());
}

void show_modal(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

} // namespace vrk
