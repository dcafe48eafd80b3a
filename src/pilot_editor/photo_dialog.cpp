/*
 * Builds the photo window and places its widgets by hand. Each row's control comes from the shared
 * field table through m_controls, and the constructor keeps typed pointers to the ones it lays
 * out. Text in the name box drives the preview through a signal, so typing and Browse both end in
 * the same update.
 */
#include "photo_dialog.h"

#include "pilot_rules/pilot_fields.h"
#include "ui/form_layout.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

namespace vrk {

PhotoDialog::PhotoDialog(Desktop& desktop, QWidget* parent)
    : PilotPartDialog(parent, QStringLiteral("Form4"), QStringLiteral("Pilot Photo editor"),
                      QStringLiteral("Pilot's Photo")),
      m_desktop(desktop)
{
    // Row by row: the picture's name with Browse beside it, the sex, the photo number.
    const auto add_row = [this](QString PilotRecord::*field) {
        // The record's member decides the item, and the item decides both the control and its
        // label text.
        const int item = pilot_items::item_of(field);
        QWidget* control = m_controls.add(m_frame, item);
        return std::pair{control, add_label(m_frame, pilot_field_label(item), control)};
    };
    QWidget* picture = nullptr;
    std::tie(picture, m_filename_label) = add_row(&PilotRecord::photo_filename);
    // Relies on the field table giving this item a plain text box; with a list the cast would give
    // null, and the connection and layout below need the box. The sex likewise has to be a list.
    m_filename = qobject_cast<QLineEdit*>(picture);
    m_browse = add_button(m_frame, QStringLiteral("Command1"), QStringLiteral("Browse"));
    // Otherwise Return in a field could press Browse, as a dialog's buttons are auto-default.
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &PhotoDialog::browse_for_photo);

    QWidget* sex = nullptr;
    std::tie(sex, m_sex_label) = add_row(&PilotRecord::sex);
    m_sex = qobject_cast<QComboBox*>(sex);

    // The photo number travels with the pilot but is not the user's to edit.
    std::tie(m_number, m_number_label) = add_row(&PilotRecord::photo_number);
    // Hidden, not left out: it was added through m_controls like the other rows, so the item still
    // has its control.
    m_number->hide();
    m_number_label->hide();

    m_preview = new PicturePreview({160, 120}, QStringLiteral("The pilot's photo"), m_frame);
    connect(m_filename, &QLineEdit::textChanged, m_preview, &PicturePreview::show_picture);

    add_return_button(QStringLiteral("Command2"));

    // Comes last because it measures and places every widget made above.
    arrange();
}

// Widths add up from left to right, and frame_w is first the edge of the rows, then that of the
// picture too. A row height of 21 gives a pitch of 29, so 8 pixels lie between rows.
void PhotoDialog::arrange()
{
    const int row_height = std::max({21, m_filename->sizeHint().height(),
                                     m_sex->sizeHint().height(), m_browse->sizeHint().height()});
    const int label_w =
        std::max(m_filename_label->sizeHint().width(), m_sex_label->sizeHint().width());
    const int field_x = margin + label_w + margin;
    const int name_w = fontMetrics().horizontalAdvance(u'M') * 18;
    const int browse_w = m_browse->sizeHint().width();
    int frame_w = field_x + name_w + margin + browse_w + margin;
    const int top = m_frame->contentsRect().top() + 4;
    const int pitch = row_height + 8;

    m_filename_label->setGeometry(margin, top, label_w, row_height);
    m_filename->setGeometry(field_x, top, name_w, row_height);
    m_browse->setGeometry(field_x + name_w + margin, top, browse_w, row_height);
    m_sex_label->setGeometry(margin, top + pitch, label_w, row_height);
    m_sex->setGeometry(field_x, top + pitch, std::max(m_sex->sizeHint().width(), name_w / 2),
                       row_height);
    m_number_label->setGeometry(frame_w - margin - 2 * label_w, 0, label_w, row_height);
    m_number->setGeometry(frame_w - margin - label_w, 0, label_w, row_height);
    // The picture right of the rows.
    m_preview->move(frame_w, top);
    frame_w += m_preview->width() + margin;
    // QRect::bottom() is the last row of pixels inside, hence the one added. The taller of the two
    // rows and the picture sets the frame's height.
    const int rows_bottom = std::max(top + pitch + row_height, m_preview->geometry().bottom() + 1);
    fit_around_frame({frame_w, rows_bottom + margin});
}

// With no name returned the box keeps its text. A new name emits textChanged, which brings the
// preview up to date.
void PhotoDialog::browse_for_photo()
{
    // Only the picture's name is stored.
    if (const auto name = browse_for_file(m_desktop, this, m_browse_dialog, QString()))
        m_filename->setText(*name);
}

} // namespace vrk
