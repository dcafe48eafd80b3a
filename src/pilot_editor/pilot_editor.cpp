#include "pilot_editor.h"

#include "photo_dialog.h"
#include "pilot_controls.h"
#include "pilot_rules/field_rules.h"
#include "pilot_rules/pilot_fields.h"
#include "secret_options_dialog.h"
#include "spin_arrows.h"
#include "ui/form_layout.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>

#include <limits>

namespace vrk {
namespace {

constexpr QSize client_size{twips(9975), twips(8670)};
constexpr int row_height = twips(315); // the Forget arrows' size sets every row's height
constexpr int margin = 8;              // inside a group, left and right
constexpr int gap = 4;                 // label to field, field to caption
constexpr int min_field_width = 36;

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

PilotEditor::PilotEditor(WindowSlot<SecretOptionsDialog>& secret_options,
                         WindowSlot<PhotoDialog>& photo, Desktop& desktop, QWidget* parent)
    : DataDialog(parent), m_secret_options(secret_options), m_photo(photo), m_desktop(desktop)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Player add/edit"));
    make_fixed_dialog(*this, client_size);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setGeometry(QRect(QPoint(), client_size));
    build();
    fit_font(*this, [this] { return arrange(); });

    PilotFieldsView& fields = *this;
    m_history = std::make_unique<PilotHistory>(fields, shown_without_making());
    record_edits(m_controls);
    // Typing into a box is one step until the focus leaves it.
    connect(qApp, &QApplication::focusChanged, this, [this] { m_history->end_typing(); });
    build_menus();
    connect(&undo_stack(), &QUndoStack::cleanChanged, this, &PilotEditor::show_title);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &PilotEditor::check_file_on_disk);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &PilotEditor::check_file_on_disk);
}

PilotEditor::~PilotEditor()
{
    // The fields go before the history, which their last changes and the focus leaving them
    // would otherwise reach.
    disconnect(qApp, nullptr, this, nullptr);
    // A stack going tells its clean state once more, to a title no longer there.
    undo_stack().disconnect(this);
    delete m_client;
    delete m_menu_bar;
}

void PilotEditor::build_menus()
{
    m_menu_bar = new QMenuBar(this);
    m_menu_bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = m_menu_bar->addMenu(QStringLiteral("&File"));
    QAction* save = file->addAction(QStringLiteral("&Save"), this, &PilotEditor::save_pilot);
    save->setShortcut(QKeySequence::Save);
    QAction* save_as =
        file->addAction(QStringLiteral("Save &As..."), this, &PilotEditor::save_pilot_as);
    save_as->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addAction(QStringLiteral("&Load"), this, &PilotEditor::load_pilot);
    file->addSeparator();
    // As the close box: with changes it asks first (closeEvent).
    QAction* close_editor = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close_editor->setShortcuts(QKeySequence::Close);

    QMenu* edit = m_menu_bar->addMenu(QStringLiteral("&Edit"));
    m_undo = undo_stack().createUndoAction(this, QStringLiteral("Undo"));
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = undo_stack().createRedoAction(this, QStringLiteral("Redo"));
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addAction(m_undo);
    edit->addAction(m_redo);

    // The bar stands above the fields, which keep their places; the window grows by its height.
    const int bar_height = m_menu_bar->sizeHint().height();
    m_menu_bar->setGeometry(0, 0, client_size.width(), bar_height);
    m_client->move(0, bar_height);
    make_fixed_dialog(*this, client_size + QSize(0, bar_height));
}

PilotEditor::Group& PilotEditor::add_group(Group& group, const QString& title, QRect place)
{
    group.box = new QGroupBox(title, m_client);
    group.box->setGeometry(place);
    m_groups.append(&group);
    return group;
}

void PilotEditor::add_rows(Group& group, PilotGroup fields)
{
    for (const int item : pilot_group_items(fields)) {
        const PilotField& field = pilot_field(item);
        const QString& label = field.label;
        const QString caption = pilot_field_range_caption(item);
        if (pilot_items::kind(item) == pilot_items::Kind::Hundredths) {
            // Forget: a locked box showing the arrows' position in hundredths, before the arrows
            // in the tab order.
            m_forget_shown = new QLineEdit(group.box);
            m_forget_shown->setObjectName(QStringLiteral("Text11"));
            m_forget_shown->setReadOnly(true);
            m_forget_shown->setAccessibleName(QStringLiteral("%1 value").arg(label));
        }
        QWidget* control = m_controls.add(group.box, item);
        if (field.joins_row) {
            // Beside another row's field, without a label column: a check box carries its own
            // caption, anything else is named for screen readers.
            if (auto* check = qobject_cast<QCheckBox*>(control))
                check->setText(label);
            else
                control->setAccessibleName(label);
            group.rows.append({item, nullptr, control, nullptr});
            continue;
        }
        Row row{item, nullptr, control, nullptr};
        if (auto* arrows = qobject_cast<SpinArrows*>(control)) {
            arrows->setAccessibleDescription(caption);
            arrows->up_arrow()->setAccessibleName(QStringLiteral("Raise %1").arg(label));
            arrows->down_arrow()->setAccessibleName(QStringLiteral("Lower %1").arg(label));
            m_forget = arrows;
            connect(m_forget, &QSlider::valueChanged, this, &PilotEditor::show_forget);
            // The box shows the starting position at once, not only after the first move.
            show_forget();
            row.field = m_forget_shown;
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            if (!caption.isEmpty())
                box->setAccessibleDescription(caption);
        }
        row.label = add_label(group.box, label, control);
        if (!caption.isEmpty())
            row.caption = new QLabel(caption, group.box);
        group.rows.append(row);
    }
}

QPushButton* PilotEditor::add_command(const char* name, const QString& caption, QRect place,
                                      void (PilotEditor::*handler)())
{
    QPushButton* button = add_button(m_client, QString::fromLatin1(name), caption, place);
    m_buttons.append({button, place});
    // Enter in a field must not save or load behind the user's back.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void PilotEditor::build()
{
    add_rows(add_group(m_personal, QStringLiteral("Personal"), twips_rect(150, 75, 3390, 4140)),
             PilotGroup::Personal);

    m_enhancement = new QGroupBox(QStringLiteral("Robot Enhancement"), m_client);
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
            QWidget* box = m_controls.add(m_enhancement, cell);
            box->setAccessibleName(pilot_field_label(cell));
            m_grid[robot][column] = box;
        }
    }

    add_rows(add_group(m_attitudes, QStringLiteral("Attitudes"), twips_rect(6150, 75, 3615, 2340)),
             PilotGroup::Attitudes);
    add_rows(add_group(m_specs, QStringLiteral("Robot specs"), twips_rect(6150, 2550, 3615, 2640)),
             PilotGroup::Specs);
    add_rows(add_group(m_appreciations, QStringLiteral("Appreciations"),
                       twips_rect(150, 4350, 3840, 3690)),
             PilotGroup::Appreciations);
    add_rows(add_group(m_money, QStringLiteral("Money"), twips_rect(4125, 4350, 1890, 840)),
             PilotGroup::Money);
    add_rows(add_group(m_misc, QStringLiteral("Misc."), twips_rect(4125, 5325, 3465, 2715)),
             PilotGroup::Misc);

    m_controls.connect_rules(PilotWindow::Editor);

    add_command("cmdsecret", QStringLiteral("Secret options"), twips_rect(7950, 5400, 1665, 540),
                &PilotEditor::show_secret_options);
    add_command("cmdphoto", QStringLiteral("Photo"), twips_rect(7950, 6075, 1665, 540),
                &PilotEditor::show_photo);
    add_command("cmdsave", QStringLiteral("Save"), twips_rect(150, 8175, 1515, 390),
                &PilotEditor::save_pilot);
    add_command("cmdreturn", QStringLiteral("Return (w/o saving)"),
                twips_rect(1875, 8175, 1590, 390), &PilotEditor::return_without_saving);
    add_command("cmdload", QStringLiteral("Load"), twips_rect(3675, 8175, 1590, 390),
                &PilotEditor::load_pilot);
}

bool PilotEditor::arrange()
{
    int narrowest = std::numeric_limits<int>::max();

    const int count_w = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8;
    for (Group* group : m_groups) {
        int rows = 0;
        int blocks = 0;
        for (const Row& row : group->rows) {
            rows = std::max(rows, pilot_field(row.item).row + 1);
            blocks = std::max(blocks, pilot_field(row.item).block + 1);
        }
        const auto [first_y, pitch] = row_pitch(group->box, rows);
        const int right = group->box->width() - margin;
        // The rows of a block share one label column and one caption column; the fields fill
        // what is left between them, a count only what a count needs.
        for (int block = 0; block < blocks; ++block) {
            QList<QLabel*> labels, captions;
            for (const Row& row : group->rows) {
                if (pilot_field(row.item).block == block) {
                    labels.append(row.label);
                    captions.append(row.caption);
                }
            }
            const int label_w = label_width(labels);
            const int caption_w = label_width(captions);
            const int field_x = margin + label_w + gap;
            const int field_w = right - field_x - (caption_w > 0 ? caption_w + gap : 0);
            narrowest = std::min(narrowest, field_w);
            QWidget* row_field = nullptr; // the field of the row being laid out
            for (const Row& row : group->rows) {
                const PilotField& field = pilot_field(row.item);
                if (field.block != block)
                    continue;
                const int y = first_y + field.row * pitch;
                if (field.joins_row) {
                    // Beside the row's field, to the end of the fields' column.
                    const int x = row_field->geometry().right() + 1 + gap + 2;
                    place(row.field, x, y, field_x + field_w - x);
                    continue;
                }
                place(row.label, margin, y, label_w);
                place(row.field, field_x, y, field.width == FieldWidth::Count ? count_w : field_w);
                if (row.caption)
                    place(row.caption, right - caption_w, y, caption_w);
                row_field = row.field;
            }
        }
    }

    // The Forget arrows stand right of their box, within the field's column.
    QWidget* shown = m_forget_shown;
    const QRect box = shown->geometry();
    shown->setGeometry(box.adjusted(0, 0, -row_height, 0));
    m_forget->setGeometry(box.right() + 1 - row_height, box.top(), row_height, row_height);

    // A caption wider than its button widens the button to the right, short of its neighbour.
    for (const auto& [button, place] : m_buttons) {
        int limit = m_client->width() - gap;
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
    m_controls.read_into(pilot);
    secret_options().read_into(pilot);
    photo().read_into(pilot);
    return pilot;
}

PilotRecord PilotEditor::shown_without_making() const
{
    PilotRecord pilot;
    m_controls.read_into(pilot);
    if (const SecretOptionsDialog* secret = m_secret_options.existing())
        secret->read_into(pilot);
    if (const PhotoDialog* shown = m_photo.existing())
        shown->read_into(pilot);
    return pilot;
}

void PilotEditor::apply(const PilotRecord& pilot, const QString& step)
{
    // Item order, as the file has them; each box's rule acts on what it is given.
    ++m_loading;
    m_controls.apply(pilot);
    secret_options().apply(pilot);
    photo().apply(pilot);
    --m_loading;
    m_history->fields_replaced(record(), step);
}

// ---------------------------------------------------------------------------------------------
// The history

QWidget* PilotEditor::field_control(int item) const
{
    switch (pilot_field_window(item)) {
    case PilotWindow::SecretOptions:
        return secret_options().controls().control(item);
    case PilotWindow::Photo:
        return photo().controls().control(item);
    case PilotWindow::Editor:
        break;
    }
    return m_controls.control(item);
}

void PilotEditor::show_item(const PilotRecord& pilot, int item)
{
    switch (pilot_field_window(item)) {
    case PilotWindow::SecretOptions:
        secret_options().controls().apply_item(pilot, item);
        break;
    case PilotWindow::Photo:
        photo().controls().apply_item(pilot, item);
        break;
    case PilotWindow::Editor:
        m_controls.apply_item(pilot, item);
        break;
    }
}

void PilotEditor::on_field_edited(int item)
{
    if (m_loading > 0 || m_history->replaying())
        return;
    PilotRecord now = m_history->shown();
    switch (pilot_field_window(item)) {
    case PilotWindow::SecretOptions:
        secret_options().controls().read_item(now, item);
        break;
    case PilotWindow::Photo:
        photo().controls().read_item(now, item);
        break;
    case PilotWindow::Editor:
        m_controls.read_item(now, item);
        break;
    }
    // What the user types or picks while the field has the focus merges; a click on a check box
    // or on Forget's arrows (which take no focus) is a step of its own.
    const QWidget* control = field_control(item);
    const QWidget* focused = QApplication::focusWidget();
    const bool typing = !qobject_cast<const QCheckBox*>(control) && focused &&
                        (focused == control || control->isAncestorOf(focused));
    m_history->field_edited(item, now, typing);
}

void PilotEditor::record_edits(const PilotControls& controls) const
{
    // Connected from read-only uses too (record()), which may make a dialog.
    auto* self = const_cast<PilotEditor*>(this);
    controls.on_edited(self, [self](int item) { self->on_field_edited(item); });
    for (const int item : controls.items()) {
        if (auto* list = qobject_cast<QComboBox*>(controls.control(item)))
            connect(list, &QComboBox::activated, self, [self] { self->m_history->end_typing(); });
    }
}

template <class W> W& PilotEditor::dialog(WindowSlot<W>& slot, QPointer<W>& seen) const
{
    W& shown = slot.get();
    if (seen != &shown) {
        seen = &shown;
        record_edits(shown.controls());
    }
    return shown;
}

Status PilotEditor::check_fields_storable(const PilotRecord& pilot) const
{
    const std::optional<UnstorableItem> found = first_unstorable_item(pilot);
    if (!found)
        return Status::success();
    QString where;
    if (pilot_field_window(found->item) == PilotWindow::SecretOptions)
        where = QStringLiteral(" in Secret options");
    else if (pilot_field_window(found->item) == PilotWindow::Photo)
        where = QStringLiteral(" in Photo");
    return Status::failure(
        QStringLiteral("The pilot was not saved: \"%1\"%2 %3, which a pilot file cannot "
                       "hold. Change it and save again.")
            .arg(pilot_field_label(found->item), where, found->problem));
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

void PilotEditor::load_pilot()
{
    while (m_desktop.choose_file(this, m_file_dialog, FileDialogMode::Open)) {
        const QString path = m_file_dialog.file_name;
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
        if (std::optional<PilotRecord> pilot = read_pilot(file, path)) {
            apply(*pilot, QStringLiteral("Load"));
            keep_file(path);
        }
        break;
    }
    m_file_dialog.reset();
}

bool PilotEditor::load_file(const QString& path)
{
    QFile file(path);
    if (Status opened = open_for_reading(file); !opened) {
        // No dialog to try again in: say what is wrong and keep what is on screen.
        report_not_loaded(m_desktop, this, opened.error());
        return false;
    }
    const std::optional<PilotRecord> pilot = read_pilot(file, path);
    if (!pilot)
        return false;
    take_pilot(*pilot);
    keep_file(path);
    return true;
}

std::optional<PilotRecord> PilotEditor::read_pilot(QFile& file, const QString& path)
{
    // The whole file is read before anything is shown: a broken file changes nothing.
    Result<PilotRecord> pilot = read_pilot_file(file, path);
    file.close();
    if (!pilot) {
        report_not_loaded(m_desktop, this, pilot.error());
        return std::nullopt;
    }
    return pilot.value();
}

void PilotEditor::take_recovered(const PilotRecovery& recovered)
{
    const QString& path = recovered.pilot_file;
    // Before the file is read: the version the pilot was based on against the one there now.
    const bool changed_since = file_changed_since(path, recovered.pilot_stamp);
    if (!path.isEmpty() && !(QFileInfo::exists(path) && load_file(path)))
        keep_file(path);
    apply(recovered.record, QStringLiteral("Recover"));
    // Still based on that version, whatever was read now: a copy taken from here on says so.
    m_file_stamp = recovered.pilot_stamp;
    if (changed_since)
        keep_mine();
}

void PilotEditor::take_pilot(const PilotRecord& pilot)
{
    ++m_loading;
    m_controls.apply(pilot);
    secret_options().apply(pilot);
    photo().apply(pilot);
    --m_loading;
    m_history->restart(record());
}

// ---------------------------------------------------------------------------------------------
// The pilot's file

namespace {

// The file's bytes as they are now; empty for a file that cannot be read.
QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    if (!open_for_reading(file))
        return {};
    return file.readAll();
}

} // namespace

void PilotEditor::keep_file(const QString& path)
{
    m_file = path;
    m_file_bytes = bytes_of(path);
    m_file_stamp = FileStamp::of(path);
    m_kept_mine = false;
    undo_stack().setClean();
    if (const QStringList watched = m_watcher.files() + m_watcher.directories(); !watched.isEmpty())
        m_watcher.removePaths(watched);
    // The folder sees a save that renames a new file into place, the file one that writes into
    // it.
    m_watcher.addPaths({QFileInfo(path).absolutePath(), path});
    show_title();
}

void PilotEditor::show_title()
{
    const QString name =
        m_file.isEmpty() ? QStringLiteral("Player add/edit")
                         : QStringLiteral("%1 - Player add/edit").arg(QFileInfo(m_file).fileName());
    setWindowTitle(undo_stack().isClean() ? name : u'*' + name);
}

void PilotEditor::check_file_on_disk()
{
    if (m_file.isEmpty() || m_asking_about_file)
        return;
    // A file replaced by a rename is a new file to watch.
    if (!m_watcher.files().contains(m_file) && QFileInfo::exists(m_file))
        m_watcher.addPath(m_file);
    const QByteArray now = bytes_of(m_file);
    // Our own saves leave what we know; a file gone or not readable is no new version.
    if (now.isEmpty() || now == m_file_bytes)
        return;
    m_asking_about_file = true;
    const auto answer = m_desktop.show_message(
        this, {QString(),
               QStringLiteral("%1 was changed by another program. Reload it?")
                   .arg(QFileInfo(m_file).fileName()),
               QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Question,
               {},
               {{QMessageBox::Yes, QStringLiteral("Reload")},
                {QMessageBox::No, QStringLiteral("Keep mine")}}});
    m_asking_about_file = false;
    if (answer == QMessageBox::Yes) {
        QFile file(m_file);
        if (Status opened = open_for_reading(file); !opened) {
            report_not_loaded(m_desktop, this, opened.error());
            return;
        }
        if (const std::optional<PilotRecord> pilot = read_pilot(file, m_file)) {
            take_pilot(*pilot);
            keep_file(m_file);
        }
        return;
    }
    // This version is asked about once; the next Save asks before it replaces it.
    m_file_bytes = now;
    keep_mine();
}

void PilotEditor::keep_mine()
{
    m_kept_mine = true;
    // What is on screen differs from the file, whatever the history says.
    undo_stack().resetClean();
}

bool PilotEditor::may_replace(const QString& path)
{
    if (!m_kept_mine || !QFileInfo::exists(path) ||
        QFileInfo(path).canonicalFilePath() != QFileInfo(m_file).canonicalFilePath())
        return true;
    const auto answer = m_desktop.show_message(
        this, {QString(),
               QStringLiteral("%1 was changed by another program. Replace it with this pilot?")
                   .arg(QFileInfo(path).fileName()),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning});
    return answer == QMessageBox::Yes;
}

void PilotEditor::closeEvent(QCloseEvent* event)
{
    if (!undo_stack().isClean()) {
        const QString question =
            m_file.isEmpty()
                ? QStringLiteral("Save changes to the new pilot?")
                : QStringLiteral("Save changes to %1?").arg(QFileInfo(m_file).fileName());
        const auto answer = m_desktop.show_message(
            this,
            {QString(), question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
             QMessageBox::Question});
        if (answer == QMessageBox::Save)
            save_pilot();
        if (answer == QMessageBox::Cancel ||
            (answer == QMessageBox::Save && !undo_stack().isClean())) {
            event->ignore();
            return;
        }
    }
    DataDialog::closeEvent(event);
}

void PilotEditor::write_pilot(const QString& path, const PilotRecord& pilot)
{
    if (!may_replace(path))
        return;
    // Written whole or not at all: a failed save leaves any old file as it was.
    if (Status written = write_pilot_file(path, pilot); !written) {
        show_error(m_desktop, this, QStringLiteral("File error"),
                   QStringLiteral("The pilot was not saved.\n\n%1").arg(written.error()));
        return;
    }
    keep_file(path);
    Q_EMIT pilot_saved(path);
}

// The pilot as Save writes it, or nothing (and a message) when a field cannot be stored.
std::optional<PilotRecord> PilotEditor::storable_record()
{
    PilotRecord pilot = record();
    if (const Status storable = check_fields_storable(pilot); !storable) {
        show_error(m_desktop, this, QStringLiteral("Pilot not saved"), storable.error());
        return std::nullopt;
    }
    return pilot;
}

void PilotEditor::save_pilot()
{
    if (m_file.isEmpty()) {
        save_pilot_as();
        return;
    }
    // The pilot's own file: written back without a question, unless the user kept this pilot
    // over another program's version of it.
    if (const std::optional<PilotRecord> pilot = storable_record())
        write_pilot(m_file, *pilot);
}

void PilotEditor::save_pilot_as()
{
    const std::optional<PilotRecord> storable = storable_record();
    if (!storable)
        return;
    const PilotRecord& pilot = *storable;
    // The dialog offers the pilot's own file first.
    if (!m_file.isEmpty())
        m_file_dialog.file_name = m_file;
    while (m_desktop.choose_file(this, m_file_dialog, FileDialogMode::Save)) {
        const QString path = m_file_dialog.file_name;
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
    m_file_dialog.reset();
}

void PilotEditor::return_without_saving()
{
    reject();
}

template <class W>
void PilotEditor::show_over(WindowSlot<W>& slot, QPointer<W>& seen, const QString& step)
{
    W& shown = dialog(slot, seen);
    discard_unless_accepted(slot, this);
    // Its close box discarded its values: the defaults its next use brings are a step of their
    // own.
    connect(
        &shown, &QDialog::finished, this,
        [this, step](int result) {
            if (result != QDialog::Accepted)
                m_history->fields_replaced(shown_without_making(), step);
        },
        Qt::SingleShotConnection);
    // Ctrl+Z in the dialog goes to the pilot's history too.
    shown.addAction(m_undo);
    shown.addAction(m_redo);
    center_over(shown, *this);
    // The dialog belongs to the main window, which it outlives the editor with; while shown it
    // stays on top of the editor.
    shown.winId();
    if (QWindow* window = shown.windowHandle())
        window->setTransientParent(windowHandle());
    show_modal(shown);
}

void PilotEditor::show_secret_options()
{
    show_over(m_secret_options, m_seen_secret, QStringLiteral("Close Secret options"));
}
void PilotEditor::show_photo()
{
    show_over(m_photo, m_seen_photo, QStringLiteral("Close Photo"));
}

void PilotEditor::show_forget()
{
    m_forget_shown->setText(forget_display(m_forget->value(), QLocale()));
}

} // namespace vrk
