#include "secret_options_dialog.h"

#include "pilot_editor/rules/field_rules.h"
#include "ui/form_layout.h"
#include "pilot_editor/rules/pilot_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vrk {
namespace {

// One row: its switch's item and, if it has one, the item of its value (text box or list).
struct RowItems {
    int check_item;
    int value_item; // 0: the row is a switch only
    int text_box;   // the value's Text<n>, 0 for the fighter list
};
constexpr std::array<RowItems, 11> row_items = {{
    {45, 0, 0},  // Enable Secret
    {46, 38, 1}, // Required Enemy
    {47, 0, 0},  // Required Scrap
    {48, 0, 0},  // Required Destroy
    {49, 39, 2}, // Required max Rank
    {50, 40, 3}, // Required Vitality
    {51, 41, 4}, // Required Accuracy
    {52, 42, 5}, // Required average Damage
    {53, 44, 0}, // Required Fighter
    {54, 0, 0},  // Only Fight Once
    {55, 43, 6}, // Required Difficulty
}};

constexpr int required_fighter_item = 44;
constexpr int margin = 8;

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

SecretOptionsDialog::SecretOptionsDialog(QWidget* parent) : DataDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Secret options"));

    m_frame = new QGroupBox(QStringLiteral("Secret options"), this);
    m_line = new QFrame(m_frame);
    m_line->setFrameShape(QFrame::VLine);
    m_line->setFrameShadow(QFrame::Sunken);

    const PilotRecord defaults;
    for (int i = 0; i < int(row_items.size()); ++i) {
        const RowItems& items = row_items[i];
        Row& row = m_rows[i];
        const QString label = pilot_field_label(items.check_item);
        row.check = add_flag_box(m_frame, QStringLiteral("Check%1").arg(i + 1), QString());
        if (items.value_item == required_fighter_item) {
            Combo1 = add_editable_list(m_frame, QStringLiteral("Combo1"), robot_names().mid(1),
                                       defaults.required_fighter);
            row.value = Combo1;
        } else if (items.value_item != 0) {
            auto* box = add_text_box(m_frame, QStringLiteral("Text%1").arg(items.text_box),
                                     text_item(defaults, items.value_item));
            m_text[items.text_box] = box;
            row.value = box;
            if (const QString caption = pilot_field_range_caption(items.value_item);
                !caption.isEmpty()) {
                row.caption = new QLabel(caption, m_frame);
                box->setAccessibleDescription(caption);
            }
        }
        if (row.value) {
            row.label = add_label(m_frame, label, row.value);
            row.check->setAccessibleName(QStringLiteral("%1 on").arg(label));
        } else {
            row.label = add_label(m_frame, label, row.check);
        }
    }
    connect(m_text[3], &QLineEdit::textChanged, this, &SecretOptionsDialog::Text3_Change);
    connect(m_text[4], &QLineEdit::textChanged, this, &SecretOptionsDialog::Text4_Change);
    connect(m_text[5], &QLineEdit::textChanged, this, &SecretOptionsDialog::Text5_Change);
    connect(m_text[6], &QLineEdit::textChanged, this, &SecretOptionsDialog::Text6_Change);

    Command1 = new QPushButton(QStringLiteral("Save and return"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    connect(Command1, &QPushButton::clicked, this, &SecretOptionsDialog::Command1_Click);

    arrange();
}

void SecretOptionsDialog::arrange()
{
    QList<QWidget*> labels, values, captions;
    int row_height = 21;
    for (const Row& row : m_rows) {
        labels.append(row.label);
        values.append(row.value);
        captions.append(row.caption);
        if (row.value)
            row_height = std::max(row_height, row.value->sizeHint().height());
    }
    const int pitch = row_height + 4;
    const int check_w = m_rows[0].check->sizeHint().width();
    const int label_w = widest(labels);
    const int value_w = std::max(widest(values), fontMetrics().horizontalAdvance(u'0') * 16);
    const int caption_w = widest(captions);

    const int top = m_frame->contentsRect().top() + 4;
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
    const int rows_bottom = top + int(m_rows.size()) * pitch;
    m_line->setGeometry(line_x - 1, top, 3, rows_bottom - top - 4);
    m_frame->setGeometry(margin, margin, frame_w, rows_bottom + 4);

    const int button_h = Command1->sizeHint().height() + 8;
    Command1->setGeometry(margin, m_frame->geometry().bottom() + 1 + margin, frame_w, button_h);
    make_fixed_dialog(*this, {frame_w + 2 * margin, Command1->geometry().bottom() + 1 + margin});
}

void SecretOptionsDialog::apply(const PilotRecord& record)
{
    for (int i = 0; i < int(row_items.size()); ++i) {
        const RowItems& items = row_items[i];
        set_flag(*m_rows[i].check, number_item(record, items.check_item));
        if (items.value_item == required_fighter_item)
            Combo1->setEditText(record.required_fighter);
        else if (items.value_item != 0)
            m_text[items.text_box]->setText(text_item(record, items.value_item));
    }
}

void SecretOptionsDialog::read_into(PilotRecord& record) const
{
    for (int i = 0; i < int(row_items.size()); ++i) {
        const RowItems& items = row_items[i];
        number_item(record, items.check_item) = flag_of(*m_rows[i].check);
        if (items.value_item == required_fighter_item)
            record.required_fighter = Combo1->currentText();
        else if (items.value_item != 0)
            text_item(record, items.value_item) = m_text[items.text_box]->text();
    }
}

void SecretOptionsDialog::Command1_Click()
{
    accept();
}

void SecretOptionsDialog::run_rule(QLineEdit* box, int item)
{
    replace_text(*box,
                 whole_number_rule_replacement(box->text(), *secret_rule_bound(item), QLocale()));
}

void SecretOptionsDialog::Text3_Change()
{
    run_rule(m_text[3], 40);
}
void SecretOptionsDialog::Text4_Change()
{
    run_rule(m_text[4], 41);
}
void SecretOptionsDialog::Text5_Change()
{
    run_rule(m_text[5], 42);
}
void SecretOptionsDialog::Text6_Change()
{
    run_rule(m_text[6], 43);
}

} // namespace vrk
