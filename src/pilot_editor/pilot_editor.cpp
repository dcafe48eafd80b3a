#include "pilot_editor.h"

#include "pilot_editor/rules/field_rules.h"
#include "ui/form_layout.h"
#include "photo_dialog.h"
#include "pilot_editor/rules/pilot_fields.h"
#include "secret_options_dialog.h"
#include "ui/modal.h"
#include "spin_arrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <limits>

namespace vrk {
namespace {

// Pilot file items of the editor's fields.
namespace item {
constexpr int robot = 1, quote = 2, name = 3, wins = 4, losses = 5;
constexpr int arm_speed = 6, arm_power = 7, leg_speed = 8, leg_power = 9, armor = 10,
              stun_resistance = 11;
constexpr int speed = 12, power = 13, endurance = 14, offense = 15, defense = 16;
constexpr int attitude_normal = 17; // to attitude_sniper = 21
constexpr int ap_throw = 22;        // to move_back_pref = 30
constexpr int money = 31, learning = 32, forget = 33, color_1 = 34, winnings = 37;
} // namespace item

constexpr QSize client_size{twips(9975), twips(8670)};
constexpr int row_height = twips(315); // the Forget arrows' size sets every row's height
constexpr int margin = 8;              // inside a group, left and right
constexpr int gap = 4;                 // label to field, field to caption
constexpr int min_field_width = 36;

QString name_of(const char* object_name)
{
    return QString::fromLatin1(object_name);
}

void place(QWidget* widget, int x, int y, int width)
{
    widget->setGeometry(x, y, std::max(width, 1), row_height);
}

int label_width(const QList<QLabel*>& labels)
{
    int width = 0;
    for (const QLabel* label : labels) {
        if (label)
            width = std::max(width, label->sizeHint().width());
    }
    return width;
}

// Top of the first row and the distance between rows for `rows` rows in a group.
std::pair<int, int> row_pitch(const QGroupBox* box, int rows)
{
    const int top = box->contentsRect().top() + 2;
    const int pitch = std::min(row_height + 8, (box->height() - top - 4) / rows);
    return {top + (pitch - row_height) / 2, pitch};
}

} // namespace

PilotEditor::PilotEditor(WindowSlot<SecretOptionsDialog>& form3, WindowSlot<PhotoDialog>& form4,
                         Desktop& desktop, QWidget* parent)
    : DataDialog(parent), m_form3(form3), m_form4(form4), m_desktop(desktop)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Player add/edit"));
    make_fixed_dialog(*this, client_size);
    build();
    fit_font(*this, [this] { return arrange(); });
}

PilotEditor::Group& PilotEditor::add_group(Group& group, const QString& title, QRect place)
{
    group.box = new QGroupBox(title, this);
    group.box->setGeometry(place);
    m_groups.append(&group);
    return group;
}

QLineEdit* PilotEditor::add_box(Group& group, int item, const char* object_name,
                                void (PilotEditor::*handler)())
{
    // The window opens with the defaults; they lie within every bound, so no rule runs yet.
    auto* box = add_text_box(group.box, name_of(object_name), text_item(PilotRecord{}, item));
    Row row{add_label(group.box, pilot_field_label(item), box), box, nullptr};
    if (const QString caption = pilot_field_range_caption(item); !caption.isEmpty()) {
        row.caption = new QLabel(caption, group.box);
        box->setAccessibleDescription(caption);
    }
    group.rows.append(row);
    m_boxes.insert(item, box);
    if (handler)
        connect(box, &QLineEdit::textChanged, this, handler);
    return box;
}

QPushButton* PilotEditor::add_button(const char* name, const QString& caption, QRect place,
                                     void (PilotEditor::*handler)())
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name_of(name));
    button->setGeometry(place);
    m_buttons.append({button, place});
    // Enter in a field must not save or load behind the user's back.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void PilotEditor::build()
{
    Group& personal =
        add_group(m_personal, QStringLiteral("Personal"), twips_rect(150, 75, 3390, 4140));
    add_box(personal, item::name, "txtname");
    add_box(personal, item::quote, "txtquote");
    cmbrobot = add_editable_list(personal.box, QStringLiteral("cmbrobot"),
                                 robot_names() + QStringList{QStringLiteral("RANDOM")}, QString());
    personal.rows.append(
        {add_label(personal.box, pilot_field_label(item::robot), cmbrobot), cmbrobot, nullptr});
    add_box(personal, item::wins, "txtwins");
    chknomove = add_flag_box(personal.box, QStringLiteral("chknomove"),
                             pilot_field_label(pilot_items::no_movement));
    add_box(personal, item::losses, "txtlosses");
    txtspeed = add_box(personal, item::speed, "txtspeed", &PilotEditor::txtspeed_Change);
    txtpower = add_box(personal, item::power, "txtpower", &PilotEditor::txtpower_Change);
    txtendur = add_box(personal, item::endurance, "txtendur", &PilotEditor::txtendur_Change);
    txtoff = add_box(personal, item::offense, "txtoff", &PilotEditor::txtoff_Change);
    txtdef = add_box(personal, item::defense, "txtdef", &PilotEditor::txtdef_Change);

    m_enhancement = new QGroupBox(QStringLiteral("Robot Enhancement"), this);
    m_enhancement->setGeometry(twips_rect(3675, 75, 2340, 4140));
    for (int column = 0; column < 3; ++column) {
        auto* header = new QLabel(QString::number(column + 1), m_enhancement);
        header->setAlignment(Qt::AlignCenter);
        m_grid_labels.append(header);
    }
    for (int robot = 0; robot < robot_count; ++robot) {
        m_grid_labels.append(new QLabel(robot_names().at(robot), m_enhancement));
        for (int column = 0; column < 3; ++column) {
            const int cell = pilot_items::enhancement_item(robot, column);
            QCheckBox* box = add_flag_box(
                m_enhancement,
                QStringLiteral("Check%1").arg(cell - pilot_items::first_enhancement + 1),
                QString());
            box->setAccessibleName(pilot_field_label(cell));
            m_grid[robot][column] = box;
        }
    }

    Group& attitudes =
        add_group(m_attitudes, QStringLiteral("Attitudes"), twips_rect(6150, 75, 3615, 2340));
    txtatnorm =
        add_box(attitudes, item::attitude_normal, "txtatnorm", &PilotEditor::txtatnorm_Change);
    txtathyp =
        add_box(attitudes, item::attitude_normal + 1, "txtathyp", &PilotEditor::txtathyp_Change);
    txtatjmp =
        add_box(attitudes, item::attitude_normal + 2, "txtatjmp", &PilotEditor::txtatjmp_Change);
    txtatdef =
        add_box(attitudes, item::attitude_normal + 3, "txtatdef", &PilotEditor::txtatdef_Change);
    txtatsnyp =
        add_box(attitudes, item::attitude_normal + 4, "txtatsnyp", &PilotEditor::txtatsnyp_Change);

    Group& specs =
        add_group(m_specs, QStringLiteral("Robot specs"), twips_rect(6150, 2550, 3615, 2640));
    txtarmsp = add_box(specs, item::arm_speed, "txtarmsp", &PilotEditor::txtarmsp_Change);
    txtarmpw = add_box(specs, item::arm_power, "txtarmpw", &PilotEditor::txtarmpw_Change);
    txtlegsp = add_box(specs, item::leg_speed, "txtlegsp", &PilotEditor::txtlegsp_Change);
    txtlegpw = add_box(specs, item::leg_power, "txtlegpw", &PilotEditor::txtlegpw_Change);
    txtarmour = add_box(specs, item::armor, "txtarmour", &PilotEditor::txtarmour_Change);
    txtstunres =
        add_box(specs, item::stun_resistance, "txtstunres", &PilotEditor::txtstunres_Change);

    Group& appreciations = add_group(m_appreciations, QStringLiteral("Appreciations"),
                                     twips_rect(150, 4350, 3840, 3690));
    static constexpr const char* ap_names[] = {"Text1", "Text2", "Text3", "Text4", "Text5",
                                               "Text6", "Text7", "Text8", "Text9"};
    static constexpr void (PilotEditor::*ap_handlers[])() = {
        &PilotEditor::Text1_Change, &PilotEditor::Text2_Change, &PilotEditor::Text3_Change,
        &PilotEditor::Text4_Change, &PilotEditor::Text5_Change, &PilotEditor::Text6_Change,
        &PilotEditor::Text7_Change, &PilotEditor::Text8_Change, &PilotEditor::Text9_Change};
    for (int i = 0; i < 9; ++i)
        m_text[i + 1] = add_box(appreciations, item::ap_throw + i, ap_names[i], ap_handlers[i]);

    Group& money = add_group(m_money, QStringLiteral("Money"), twips_rect(4125, 4350, 1890, 840));
    add_box(money, item::money, "txtmoney");

    Group& misc = add_group(m_misc, QStringLiteral("Misc."), twips_rect(4125, 5325, 3465, 2715));
    m_text[10] = add_box(misc, item::learning, "Text10", &PilotEditor::Text10_Change);
    {
        // Forget: a locked box showing the arrows' position in hundredths.
        auto* shown = new QLineEdit(misc.box);
        shown->setObjectName(QStringLiteral("Text11"));
        shown->setReadOnly(true);
        shown->setAccessibleName(QStringLiteral("Forget value"));
        m_text[11] = shown;
        VScroll29 = new SpinArrows(misc.box);
        VScroll29->setObjectName(QStringLiteral("VScroll29"));
        VScroll29->setRange(0, 300);
        VScroll29->setSingleStep(1);
        VScroll29->setPageStep(1);
        VScroll29->setValue(PilotRecord{}.forget);
        VScroll29->setAccessibleDescription(pilot_field_range_caption(item::forget));
        VScroll29->up_arrow()->setAccessibleName(QStringLiteral("Raise Forget"));
        VScroll29->down_arrow()->setAccessibleName(QStringLiteral("Lower Forget"));
        // The box shows the starting position at once, not only after the first move.
        shown->setText(forget_display(VScroll29->value(), QLocale()));
        connect(VScroll29, &QSlider::valueChanged, this, &PilotEditor::VScroll29_Change);
        misc.rows.append({add_label(misc.box, pilot_field_label(item::forget), VScroll29), shown,
                          new QLabel(pilot_field_range_caption(item::forget), misc.box)});
    }
    m_text[12] = add_box(misc, item::color_1, "Text12", &PilotEditor::Text12_Change);
    m_text[13] = add_box(misc, item::color_1 + 1, "Text13", &PilotEditor::Text13_Change);
    m_text[14] = add_box(misc, item::color_1 + 2, "Text14", &PilotEditor::Text14_Change);
    m_text[15] = add_box(misc, item::winnings, "Text15");

    add_button("cmdsecret", QStringLiteral("Secret options"), twips_rect(7950, 5400, 1665, 540),
               &PilotEditor::cmdsecret_Click);
    add_button("cmdphoto", QStringLiteral("Photo"), twips_rect(7950, 6075, 1665, 540),
               &PilotEditor::cmdphoto_Click);
    add_button("cmdsave", QStringLiteral("Save"), twips_rect(150, 8175, 1515, 390),
               &PilotEditor::cmdsave_Click);
    add_button("cmdreturn", QStringLiteral("Return (w/o saving)"),
               twips_rect(1875, 8175, 1590, 390), &PilotEditor::cmdreturn_Click);
    add_button("cmdload", QStringLiteral("Load"), twips_rect(3675, 8175, 1590, 390),
               &PilotEditor::cmdload_Click);
}

bool PilotEditor::arrange()
{
    int narrowest = std::numeric_limits<int>::max();

    // Rows [from, to) of a group share one label column and one caption column; the fields fill
    // what is left between them.
    const auto lay_rows = [&narrowest](Group& group, int from, int to, int first_y, int pitch) {
        QList<QLabel*> labels, captions;
        for (int i = from; i < to; ++i) {
            labels.append(group.rows[i].label);
            captions.append(group.rows[i].caption);
        }
        const int label_w = label_width(labels);
        const int caption_w = label_width(captions);
        const int field_x = margin + label_w + gap;
        const int right = group.box->width() - margin;
        const int field_w = right - field_x - (caption_w > 0 ? caption_w + gap : 0);
        narrowest = std::min(narrowest, field_w);
        for (int i = from; i < to; ++i) {
            const Row& row = group.rows[i];
            const int y = first_y + i * pitch;
            place(row.label, margin, y, label_w);
            place(row.field, field_x, y, field_w);
            if (row.caption)
                place(row.caption, right - caption_w, y, caption_w);
        }
        return std::pair{field_x, field_w};
    };

    for (Group* group : m_groups) {
        const auto [first_y, pitch] = row_pitch(group->box, int(group->rows.size()));
        if (group != &m_personal) {
            lay_rows(*group, 0, int(group->rows.size()), first_y, pitch);
            continue;
        }
        // Name to Losses have short labels and room for NO MOVEMENT beside Wins; the numbers
        // below them get a column of their own.
        const auto [field_x, field_w] = lay_rows(*group, 0, 5, first_y, pitch);
        const int count_w = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8;
        for (int i : {3, 4})
            place(group->rows[i].field, field_x, first_y + i * pitch, count_w);
        const int check_x = field_x + count_w + gap + 2;
        place(chknomove, check_x, first_y + 3 * pitch, field_x + field_w - check_x);
        lay_rows(*group, 5, 10, first_y, pitch);
    }

    // The Forget arrows stand right of their box, within the field's column.
    QWidget* shown = m_text[11];
    const QRect box = shown->geometry();
    shown->setGeometry(box.adjusted(0, 0, -row_height, 0));
    VScroll29->setGeometry(box.right() + 1 - row_height, box.top(), row_height, row_height);

    // A caption wider than its button widens the button to the right, short of its neighbour.
    for (const auto& [button, place] : m_buttons) {
        int limit = width() - gap;
        for (const auto& [other, other_place] : m_buttons) {
            if (other_place.top() == place.top() && other_place.left() > place.left())
                limit = std::min(limit, other_place.left() - gap);
        }
        const int wanted = fontMetrics().horizontalAdvance(button->text()) + 4 * gap;
        button->setGeometry(place.adjusted(
            0, 0, std::clamp(wanted - place.width(), 0, limit - place.right() - 1), 0));
    }

    // The grid: a header row with the column numbers, then one row per robot.
    const auto [first_y, pitch] = row_pitch(m_enhancement, robot_count + 1);
    const int name_w = label_width(m_grid_labels.mid(3));
    const int columns_x = margin + name_w + gap;
    const int column_w = (m_enhancement->width() - margin - columns_x) / 3;
    const int check_w = m_grid[0][0]->sizeHint().width();
    const int cell_h = std::min(row_height, pitch);
    for (int column = 0; column < 3; ++column) {
        const int x = columns_x + column * column_w;
        m_grid_labels[column]->setGeometry(x, first_y, column_w, cell_h);
        for (int robot = 0; robot < robot_count; ++robot) {
            const int y = first_y + (robot + 1) * pitch;
            m_grid[robot][column]->setGeometry(x + (column_w - check_w) / 2, y, check_w, cell_h);
        }
    }
    for (int robot = 0; robot < robot_count; ++robot)
        m_grid_labels[3 + robot]->setGeometry(margin, first_y + (robot + 1) * pitch, name_w,
                                              cell_h);

    return narrowest >= min_field_width && column_w >= check_w && texts_fit(*this);
}

// ---------------------------------------------------------------------------------------------
// The pilot in the three windows

PilotRecord PilotEditor::record() const
{
    PilotRecord pilot;
    pilot.robot = cmbrobot->currentText();
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        text_item(pilot, it.key()) = it.value()->text();
    pilot.forget = static_cast<qint16>(VScroll29->value());
    for (int robot = 0; robot < robot_count; ++robot) {
        for (int column = 0; column < 3; ++column)
            pilot.enhancement[robot][column] = flag_of(*m_grid[robot][column]);
    }
    pilot.no_movement = flag_of(*chknomove);
    m_form3.get().read_into(pilot);
    m_form4.get().read_into(pilot);
    return pilot;
}

void PilotEditor::apply(const PilotRecord& pilot)
{
    // Item order, as the file has them; each box's rule acts on what it is given.
    cmbrobot->setEditText(pilot.robot);
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(text_item(pilot, it.key()));
    VScroll29->setValue(pilot.forget);
    m_form3.get().apply(pilot);
    m_form4.get().apply(pilot);
    for (int robot = 0; robot < robot_count; ++robot) {
        for (int column = 0; column < 3; ++column)
            set_flag(*m_grid[robot][column], pilot.enhancement[robot][column]);
    }
    set_flag(*chknomove, pilot.no_movement);
}

QString PilotEditor::unstorable_field(const PilotRecord& pilot) const
{
    const std::optional<UnstorableItem> found = first_unstorable_item(pilot);
    if (!found)
        return {};
    QString where;
    if (pilot_field_window(found->item) == PilotWindow::SecretOptions)
        where = QStringLiteral(" in Secret options");
    else if (pilot_field_window(found->item) == PilotWindow::Photo)
        where = QStringLiteral(" in Photo");
    return QStringLiteral("The pilot was not saved: \"%1\"%2 %3, which a pilot file cannot "
                          "hold. Change it and save again.")
        .arg(pilot_field_label(found->item), where, found->problem);
}

// ---------------------------------------------------------------------------------------------
// Commands

namespace {

void report_not_loaded(Desktop& desktop, QWidget* editor, const QString& problem)
{
    show_error(desktop, editor, QStringLiteral("File error"),
               QStringLiteral("The pilot was not loaded; nothing was changed.\n\n%1").arg(problem));
}

} // namespace

void PilotEditor::cmdload_Click()
{
    while (m_desktop.choose_file(this, CommonDialog1, FileDialogMode::Open)) {
        const QString path = CommonDialog1.file_name;
        QFile file(path);
        if (Status opened = open_for_reading(file); !opened) {
            QString question = QStringLiteral("File does not exist try again?");
            // Something is there but is no file to read (a named pipe, a device), or its name is
            // no UTF-8: the question alone would mislead, so the reason follows it.
            const QFileInfo found(path);
            if ((found.exists() && !found.isDir()) || path.contains(QChar::ReplacementCharacter))
                question += QStringLiteral("\n\n") + opened.error();
            const auto answer = m_desktop.show_message(
                this, {QStringLiteral("File not exist"), question,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon});
            if (answer == QMessageBox::Yes)
                continue;
            break;
        }
        // Another pilot is on screen now: Save no longer offers the one opened before.
        if (read_pilot(file, path))
            m_save_name.clear();
        break;
    }
    CommonDialog1.reset();
}

bool PilotEditor::load_file(const QString& path)
{
    QFile file(path);
    if (Status opened = open_for_reading(file); !opened) {
        // No dialog to try again in: say what is wrong and keep what is on screen.
        report_not_loaded(m_desktop, this, opened.error());
        return false;
    }
    if (!read_pilot(file, path))
        return false;
    m_save_name = path;
    return true;
}

bool PilotEditor::read_pilot(QFile& file, const QString& path)
{
    // The whole file is read before anything is shown: a broken file changes nothing.
    Result<PilotRecord> pilot = read_pilot_file(file, path);
    file.close();
    if (!pilot) {
        report_not_loaded(m_desktop, this, pilot.error());
        return false;
    }
    apply(pilot.value());
    return true;
}

void PilotEditor::write_pilot(const QString& path, const PilotRecord& pilot)
{
    // Written whole or not at all: a failed save leaves any old file as it was.
    if (Status written = write_pilot_file(path, pilot); !written)
        show_error(m_desktop, this, QStringLiteral("File error"),
                   QStringLiteral("The pilot was not saved.\n\n%1").arg(written.error()));
}

void PilotEditor::cmdsave_Click()
{
    const PilotRecord pilot = record();
    if (const QString problem = unstorable_field(pilot); !problem.isEmpty()) {
        show_error(m_desktop, this, QStringLiteral("Pilot not saved"), problem);
        return;
    }
    // A pilot opened from the tournament's list goes back where it came from, unless the user
    // picks another name.
    if (!m_save_name.isEmpty())
        CommonDialog1.file_name = m_save_name;
    while (m_desktop.choose_file(this, CommonDialog1, FileDialogMode::Save)) {
        const QString path = CommonDialog1.file_name;
        if (QFileInfo::exists(path)) {
            const auto answer = m_desktop.show_message(
                this,
                {QStringLiteral("File exists"), QStringLiteral("File already exists overwrite?"),
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoIcon});
            if (answer == QMessageBox::No)
                continue;
            if (answer != QMessageBox::Yes)
                break;
        }
        write_pilot(path, pilot);
        break;
    }
    CommonDialog1.reset();
}

void PilotEditor::cmdreturn_Click()
{
    reject();
}

namespace {

// Shows one of the editor's dialogs over it. Leaving it by its close box discards its values.
template <class W> void show_over(QWidget& editor, WindowSlot<W>& slot)
{
    W& dialog = discard_unless_accepted(slot, &editor);
    center_over(dialog, editor);
    // The dialog belongs to the main window, which it outlives the editor with; while shown it
    // stays on top of the editor.
    dialog.winId();
    if (QWindow* window = dialog.windowHandle())
        window->setTransientParent(editor.windowHandle());
    show_modal(dialog);
}

} // namespace

void PilotEditor::cmdsecret_Click()
{
    show_over(*this, m_form3);
}
void PilotEditor::cmdphoto_Click()
{
    show_over(*this, m_form4);
}

// ---------------------------------------------------------------------------------------------
// Field rules

void PilotEditor::run_rule(QLineEdit* box, int item)
{
    replace_text(*box, range_rule_replacement(box->text(), *editor_rule(item)));
}

void PilotEditor::txtarmsp_Change()
{
    run_rule(txtarmsp, item::arm_speed);
}
void PilotEditor::txtarmpw_Change()
{
    run_rule(txtarmpw, item::arm_power);
}
void PilotEditor::txtlegsp_Change()
{
    run_rule(txtlegsp, item::leg_speed);
}
void PilotEditor::txtlegpw_Change()
{
    run_rule(txtlegpw, item::leg_power);
}
void PilotEditor::txtarmour_Change()
{
    run_rule(txtarmour, item::armor);
}
void PilotEditor::txtstunres_Change()
{
    run_rule(txtstunres, item::stun_resistance);
}
void PilotEditor::txtspeed_Change()
{
    run_rule(txtspeed, item::speed);
}
void PilotEditor::txtpower_Change()
{
    run_rule(txtpower, item::power);
}
void PilotEditor::txtendur_Change()
{
    run_rule(txtendur, item::endurance);
}
void PilotEditor::txtoff_Change()
{
    run_rule(txtoff, item::offense);
}
void PilotEditor::txtdef_Change()
{
    run_rule(txtdef, item::defense);
}
void PilotEditor::txtatnorm_Change()
{
    run_rule(txtatnorm, item::attitude_normal);
}
void PilotEditor::txtathyp_Change()
{
    run_rule(txtathyp, item::attitude_normal + 1);
}
void PilotEditor::txtatjmp_Change()
{
    run_rule(txtatjmp, item::attitude_normal + 2);
}
void PilotEditor::txtatdef_Change()
{
    run_rule(txtatdef, item::attitude_normal + 3);
}
void PilotEditor::txtatsnyp_Change()
{
    run_rule(txtatsnyp, item::attitude_normal + 4);
}
void PilotEditor::Text1_Change()
{
    run_rule(m_text[1], item::ap_throw);
}
void PilotEditor::Text2_Change()
{
    run_rule(m_text[2], item::ap_throw + 1);
}
void PilotEditor::Text3_Change()
{
    run_rule(m_text[3], item::ap_throw + 2);
}
void PilotEditor::Text4_Change()
{
    run_rule(m_text[4], item::ap_throw + 3);
}
void PilotEditor::Text5_Change()
{
    run_rule(m_text[5], item::ap_throw + 4);
}
void PilotEditor::Text6_Change()
{
    run_rule(m_text[6], item::ap_throw + 5);
}
void PilotEditor::Text7_Change()
{
    run_rule(m_text[7], item::ap_throw + 6);
}
void PilotEditor::Text8_Change()
{
    run_rule(m_text[8], item::ap_throw + 7);
}
void PilotEditor::Text9_Change()
{
    run_rule(m_text[9], item::ap_throw + 8);
}
void PilotEditor::Text10_Change()
{
    run_rule(m_text[10], item::learning);
}
void PilotEditor::Text12_Change()
{
    run_rule(m_text[12], item::color_1);
}
void PilotEditor::Text13_Change()
{
    run_rule(m_text[13], item::color_1 + 1);
}
void PilotEditor::Text14_Change()
{
    run_rule(m_text[14], item::color_1 + 2);
}

void PilotEditor::VScroll29_Change()
{
    m_text[11]->setText(forget_display(VScroll29->value(), QLocale()));
}

} // namespace vrk
