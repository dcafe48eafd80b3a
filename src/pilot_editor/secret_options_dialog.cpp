/*
 * Builds the dialog for the pilot's secret options and lays it out by hand. The constructor takes
 * the items from the field table, has m_controls make their controls and adds the labels and range
 * captions, collecting the widgets in m_rows. arrange() then measures those widgets, sets them in
 * columns and lets the base class fit the frame, button and window around the result.
 */
#include "secret_options_dialog.h"

#include "pilot_controls.h"
#include "pilot_rules/pilot_fields.h"
#include "ui/form_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vrk {
namespace {

// Null entries stand for rows that lack such a control and are skipped; a list of nothing else
// gives 0.
int widest(const QList<QWidget*>& widgets)
{
    int width = 0;
    for (const QWidget* widget : widgets) {
        if (widget)
            width = std::max(width, widget->sizeHint().width());
    }
    return width;
}

} // namespace

SecretOptionsDialog::SecretOptionsDialog(QWidget* parent)
    : PilotPartDialog(parent, QStringLiteral("Form3"), QStringLiteral("Secret options"),
                      QStringLiteral("Secret options"))
{
    m_line = new QFrame(m_frame);
    m_line->setFrameShape(QFrame::VLine);
    m_line->setFrameShadow(QFrame::Sunken);

    // Each row holds a switch and, for most, the value it switches on beside it.
    struct RowItems {
        int check_item = 0;
        int value_item = 0;
    };
    QList<RowItems> rows;
    for (const int item : pilot_group_items(PilotGroup::SecretOptions)) {
        if (pilot_field(item).joins_row)
            rows.last().value_item = item;
        else
            rows.append({item, 0});
    }
    for (const auto& [check_item, value_item] : std::as_const(rows)) {
        Row row;
        const QString label = pilot_field_label(check_item);
        row.check = qobject_cast<QCheckBox*>(m_controls.add(m_frame, check_item));
        if (value_item != 0) {
            row.value = m_controls.add(m_frame, value_item);
            if (auto* box = qobject_cast<QLineEdit*>(row.value)) {
                // A drop-down list or a box without bounds gets no caption. The caption is a
                // separate label, so the box repeats it as its description for screen readers.
                if (const QString caption = pilot_field_range_caption(value_item);
                    !caption.isEmpty()) {
                    row.caption = new QLabel(caption, m_frame);
                    box->setAccessibleDescription(caption);
                }
            }
            row.label = add_label(m_frame, label, row.value);
            // The visible label goes to the value, so the switch needs a name of its own, such as
            // "Required Vitality on".
            row.check->setAccessibleName(QStringLiteral("%1 on").arg(label));
        } else {
            row.label = add_label(m_frame, label, row.check);
        }
        m_rows.append(row);
    }

    m_controls.connect_rules(PilotWindow::SecretOptions);
    // Has to come before arrange(), which ends in fit_around_frame() and places this button.
    add_return_button(QStringLiteral("Command1"));

    arrange();
}

void SecretOptionsDialog::arrange()
{
    QList<QWidget*> labels, values, captions;
    // 21 is the least height; one taller value control raises it for every row, which keeps the
    // rows evenly spaced.
    int row_height = 21;
    for (const Row& row : m_rows) {
        labels.append(row.label);
        values.append(row.value);
        captions.append(row.caption);
        if (row.value)
            row_height = std::max(row_height, row.value->sizeHint().height());
    }
    const int pitch = row_height + 4;
    // The first switch sets the width of the whole column, so there must be at least one row.
    const int check_w = m_rows[0].check->sizeHint().width();
    const int label_w = widest(labels);
    const int value_w = std::max(widest(values), fontMetrics().horizontalAdvance(u'0') * 16);
    const int caption_w = widest(captions);

    const int top = m_frame->contentsRect().top() + 4;
    // Each column starts one margin after the one before it. With a margin of 8, labels 100 wide,
    // switches 20, values 120 and captions 40, the line is at 116, the switches at 124, the values
    // at 152 and the captions at 280, and the frame is 328 wide.
    const int line_x = margin + label_w + margin;
    const int check_x = line_x + margin;
    const int value_x = check_x + check_w + margin;
    const int caption_x = value_x + value_w + margin;
    const int frame_w = caption_x + caption_w + margin;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row& row = m_rows[i];
        const int y = top + i * pitch;
        row.label->setGeometry(margin, y, label_w, row_height);
        row.check->setGeometry(check_x, y, check_w, row_height);
        if (row.value)
            row.value->setGeometry(value_x, y, value_w, row_height);
        if (row.caption)
            row.caption->setGeometry(caption_x, y, caption_w, row_height);
    }
    // This includes the gap of 4 under the last row, which the line leaves out: three rows of 21
    // take 75, and the line is 71 long, ending level with the third row.
    const int rows_bottom = top + int(m_rows.size()) * pitch;
    m_line->setGeometry(line_x - 1, top, 3, rows_bottom - top - 4);
    fit_around_frame({frame_w, rows_bottom + 4});
}

} // namespace vrk
