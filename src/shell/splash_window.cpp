/*
 * Shows a fixed start-up picture that can be left in two ways. The timer and a left click both end
 * in hand_over(), which hides the window and asks for the main one a single time; a key press
 * emits ended() and closes the window instead. m_handed_over tells the two apart afterwards: once
 * it is set, later keys, clicks and shows start nothing. A drop on the hidden spot opens a banner
 * and leaves the timer running.
 */
#include "splash_window.h"

#include "banner_window.h"
#include "ui/desktop.h"
#include "ui/drag_image.h"
#include "ui/form_layout.h"
#include "ui/modal.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace vrk {
namespace {

// One of the splash's texts, in its own font.
QLabel* add_text(QWidget* parent, const QString& name, const QString& text, QRect place,
                 qreal point_size, bool bold, Qt::Alignment alignment = Qt::AlignLeft)
{
    QLabel* label = add_label(parent, text);
    label->setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(point_size);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(place);
    // Clicks on the texts count as clicks on the splash.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QString version_text()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(VRK_VERSION_MAJOR)
        .arg(VRK_VERSION_MINOR)
        .arg(VRK_VERSION_PATCH);
}

} // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(application_title());
    // Every child below is placed in pixels within these 492 by 283, so a new size means moving
    // them too.
    setFixedSize(492, 283);
    setFocusPolicy(Qt::StrongFocus);
    // Qt keeps a splash screen from ending the program when it closes; this one must, when a
    // key press closes it before any other window exists.
    setAttribute(Qt::WA_QuitOnClose, true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    // rect() is already the full window, as the size was fixed above. The frame is made first, so
    // the texts and pictures lie over it.
    frame->setGeometry(rect());
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    add_text(this, QStringLiteral("lblCompanyProduct"), QStringLiteral("Vorrkan"),
             {40, 36, 420, 32}, 18, true);
    add_text(this, QStringLiteral("lblProductName"), application_title(), {40, 72, 440, 62}, 32.25,
             true);
    // The right-aligned texts from here on end at x 470 (40 + 430, 240 + 230, 150 + 320), except
    // lblLicenseTo, which ends at 474.
    add_text(this, QStringLiteral("lblPlatform"), QStringLiteral("Platform: windows '95 and '98"),
             {40, 138, 430, 30}, 15.75, true, Qt::AlignRight);
    add_text(this, QStringLiteral("lblVersion"), version_text(), {240, 170, 230, 24}, 12, true,
             Qt::AlignRight);
    add_text(this, QStringLiteral("lblLicenseTo"), QStringLiteral("Free for every Vorrkan player"),
             {170, 8, 304, 18}, 8.25, false, Qt::AlignRight);
    add_text(this, QStringLiteral("lblCompany"),
             QStringLiteral("Builds tournaments for the game's compiler"), {150, 212, 320, 18},
             8.25, false, Qt::AlignRight);
    add_text(this, QStringLiteral("lblCopyright"),
             QStringLiteral("No warranty: keep copies of your files"), {150, 230, 320, 18}, 8.25,
             false, Qt::AlignRight);
    add_text(this, QStringLiteral("lblWarning"), QStringLiteral("Warning BETA version"),
             {12, 258, 300, 18}, 8.25, false);

    m_icon = new DragImage(this);
    m_icon->setObjectName(QStringLiteral("imgLogo"));
    m_icon->setPixmap(QPixmap(QStringLiteral(":/vrk/icon32.png")));
    m_icon->setAccessibleName(QStringLiteral("Program icon"));
    m_icon->setGeometry(35, 189, 32, 32);

    // Invisible: no picture and no border, only a place to drop on.
    m_drop_spot = new DragImage(this);
    m_drop_spot->setObjectName(QStringLiteral("Image1"));
    m_drop_spot->setAccessibleName(QStringLiteral("Drop spot"));
    m_drop_spot->setAcceptDrops(true);
    // Covers x 120 to 216 and y 84 to 125, inside the product name's 40 to 480 and 72 to 134. It
    // is made after that label and so lies above it.
    m_drop_spot->setGeometry(120, 84, 96, 41);
    connect(m_drop_spot, &DragImage::dropped, this, &SplashWindow::picture_dropped);

    m_timer.setObjectName(QStringLiteral("Timer1"));
    // The timer repeats by default; the stop() in hand_over() is what limits it to one shot. It
    // starts in showEvent(), so the time counts from the window being shown.
    m_timer.setInterval(hand_over_ms);
    // A coarse timer may fire up to 5 % early.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SplashWindow::time_is_up);
}

void SplashWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the splash again before the hand-over starts the full 2500 ms anew; after it,
    // nothing is restarted.
    if (!m_handed_over) {
        center_on_screen(*this);
        m_timer.start();
        activateWindow();
        // keyPressEvent() gets keys only while the splash has the focus.
        setFocus();
    }
}

void SplashWindow::time_is_up()
{
    hand_over();
}

void SplashWindow::dismiss()
{
    hand_over();
}

void SplashWindow::hand_over()
{
    m_timer.stop();
    if (m_handed_over)
        return;
    // Set before hide() and the signal, so a slot that calls back into dismiss() or time_is_up()
    // returns at the check above.
    m_handed_over = true;
    hide();
    Q_EMIT hand_over_requested();
}

void SplashWindow::picture_dropped(QWidget* source, const QString& tag)
{
    // Any control dragged here opens the banner; only the spot itself does not count.
    Q_UNUSED(tag);
    if (source == m_drop_spot)
        return;
    // The splash is the banner's parent and deletes it along with itself if it still exists then.
    auto* banner = new BannerWindow(this);
    const QScreen* on = screen();
    // The banner's place is relative to the splash's screen: on one that begins at x 1920, 1920 is
    // added to its x. Without a screen it counts from the origin.
    banner->move((on ? on->geometry().topLeft() : QPoint()) + BannerWindow::place);
    banner->show();
    banner->raise();
    banner->activateWindow();
}

void SplashWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (m_handed_over)
        return;
    // Stopped first, so that the main window is not asked for while the program is ending.
    m_timer.stop();
    Q_EMIT ended();
    // With WA_QuitOnClose set in the constructor, closing the last such window lets the
    // application quit.
    close();
}

void SplashWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dismiss();
}

} // namespace vrk
