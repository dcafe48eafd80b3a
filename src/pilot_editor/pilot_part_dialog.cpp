/*
 * Builds the frame and the return button, and sizes the window around them once the derived dialog
 * knows how much room its controls need.
 */
#include "pilot_part_dialog.h"

#include "ui/form_layout.h"

#include <QGroupBox>
#include <QPushButton>

namespace vrk {

PilotPartDialog::PilotPartDialog(QWidget* parent, const QString& object_name, const QString& title,
                                 const QString& frame_title)
    : DataDialog(parent)
{
    setObjectName(object_name);
    setWindowTitle(title);
    m_frame = new QGroupBox(frame_title, this);
}

QPushButton* PilotPartDialog::add_return_button(const QString& object_name)
{
    m_return = add_button(this, object_name, QStringLiteral("Save and return"));
    connect(m_return, &QPushButton::clicked, this, &QDialog::accept);
    return m_return;
}

// Needs add_return_button() to have run, since it measures and places that button.
void PilotPartDialog::fit_around_frame(QSize frame_size)
{
    m_frame->setGeometry(margin, margin, frame_size.width(), frame_size.height());
    const int button_h = m_return->sizeHint().height() + 8;
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1: a frame 200 high
    // placed at 8 ends at 207, and the button starts at 216.
    m_return->setGeometry(margin, m_frame->geometry().bottom() + 1 + margin, frame_size.width(),
                          button_h);
    make_fixed_dialog(
        *this, {frame_size.width() + 2 * margin, m_return->geometry().bottom() + 1 + margin});
}

} // namespace vrk
