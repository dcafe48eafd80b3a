#include "modal.h"

#include "window_place.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vrk {

namespace {

// The window's frame as it will be on screen: its size with the window manager's frame.
QRect frame_of(const QWidget& window)
{
    return QRect(window.pos(), window.size()).marginsAdded(frame_margins(window));
}

// Moves the window so that its frame is `frame`, moved inside `available` where it sticks out
// (the top left corner first: the title bar and the menus must stay reachable).
void move_frame(QWidget& window, QRect frame, const QRect& available)
{
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    window.move(frame.topLeft());
}

} // namespace

void center_on_screen(QWidget& window, QWidget* near)
{
    QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    fit_to_screen(window, screen);
    QRect frame = frame_of(window);
    frame.moveCenter(screen->availableGeometry().center());
    move_frame(window, frame, screen->availableGeometry());
}

void center_over(QWidget& window, const QWidget& owner)
{
    QScreen* screen = owner.screen();
    fit_to_screen(window, screen);
    QRect frame = frame_of(window);
    frame.moveCenter(owner.frameGeometry().center());
    move_frame(window, frame, screen ? screen->availableGeometry() : frame);
}

void show_modal(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

} // namespace vrk
