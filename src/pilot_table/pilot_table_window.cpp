/*
 * Shows the pilots in a sortable, filterable grid with a chart, and carries edits back to the
 * pilot list. The grid and the chart both read the proxy, so what the user selects, copies or
 * clicks is a proxy row, mapped to a source row before it reaches the table model; column numbers
 * are used unchanged on both sides. Typed values and pasted blocks are first collected as a list
 * of cells and then handed to the model in one call. Settings keep the chosen columns and the
 * window's place.
 */
#include "pilot_table_window.h"

#include "document/pilot_roles.h"
#include "document/pilot_table_model.h"
#include "document/pilot_table_proxy.h"
#include "files/pilot_record.h"
#include "ui/desktop.h"
#include "ui/pilot_chart.h"
#include "ui/setting_keys.h"
#include "ui/window_place.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace vrk {
namespace {

// Wide enough for the number, the name, the robot and a few values beside each other.
constexpr int smallest_width = 640;

int required_enemy_item()
{
    return pilot_items::item_of(&PilotRecord::required_enemy);
}

} // namespace

// A double click on a pilot's name opens the pilot instead of editing the name.
class PilotTableWindow::Grid : public QTableView {
public:
    Grid(PilotTableModel& model, QWidget* parent) : QTableView(parent), m_model(model) {}

protected:
    // Returning false tells the view that no editor was opened. Only the double click is held
    // back: the edit key and typing still open the name's editor, and the click itself reaches
    // double_clicked() through the view's own signal.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (trigger == DoubleClicked &&
            index.column() == m_model.column_of_item(pilot_items::item_of(&PilotRecord::name)))
            return false;
        return QTableView::edit(index, trigger, event);
    }

private:
    PilotTableModel& m_model;
};

// Edits a cell as the pilot editor's box of its field: the field's rule acts as the text is
// typed; Required Enemy is picked from the tournament's pilots. The value goes into the column
// of every selected row when the edited cell's row is among them.
class PilotTableWindow::CellDelegate : public QStyledItemDelegate {
public:
    // The window is made the parent because a view does not take ownership of its delegate.
    CellDelegate(PilotTableWindow& window) : QStyledItemDelegate(&window), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const PilotTableModel& model = m_window.m_model;
        const int item = model.item_of_column(index.column());
        if (item == required_enemy_item()) {
            auto* pilots = new QComboBox(parent);
            pilots->setObjectName(QStringLiteral("cmbenemy"));
            pilots->setAccessibleName(QStringLiteral("Required Enemy"));
            // Entry n is enemy n. One list model: 32767 items added one by one would stall.
            QStringList entries;
            entries.reserve(model.rowCount());
            // Counts the rows of the table model, not of the proxy: the find box and the sorting
            // must not change which number an entry stands for, as setModelData() stores the
            // entry's position.
            for (int row = 0; row < model.rowCount(); ++row)
                entries.append(QStringLiteral("%1: %2").arg(row).arg(model.name(row)));
            pilots->setModel(new QStringListModel(entries, pilots));
            return pilots;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* box = qobject_cast<QLineEdit*>(editor)) {
            box->setAccessibleName(model.headerData(index.column(), Qt::Horizontal).toString());
            // setText() emits textChanged again, so a replacement goes through the rule once more;
            // this settles when the rule returns nothing or the same text.
            connect(box, &QLineEdit::textChanged, box, [box, item] {
                if (const std::optional<QString> ruled = cell_rule_replacement(item, box->text()))
                    box->setText(*ruled);
            });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* pilots = qobject_cast<QComboBox*>(editor)) {
            // With its switch off the pilot requires no enemy: none is picked yet.
            const int switch_column = m_window.m_model.column_of_item(
                pilot_items::item_of(&PilotRecord::required_enemy_on));
            const bool on =
                index.siblingAtColumn(switch_column).data(Qt::EditRole).toString() == u"1";
            bool whole = false;
            const int enemy = index.data(Qt::EditRole).toString().trimmed().toInt(&whole);
            // A number is picked when the switch is on, the text is an integer and the list has
            // such an entry. With 40 pilots, 12 picks entry 12, while 40 gives -1 and the box
            // opens empty.
            pilots->setCurrentIndex(on && whole && enemy < pilots->count() ? enemy : -1);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // Turns the editor's content into one text, finds the rows it goes to and sets them in one
    // call. A combo box with nothing picked gives a null text, so closing it unpicked changes no
    // cell.
    void setModelData(QWidget* editor, QAbstractItemModel* shown,
                      const QModelIndex& index) const override
    {
        QString typed;
        if (auto* pilots = qobject_cast<QComboBox*>(editor))
            typed =
                pilots->currentIndex() < 0 ? QString() : QString::number(pilots->currentIndex());
        else if (auto* box = qobject_cast<QLineEdit*>(editor))
            typed = box->text();
        else
            return QStyledItemDelegate::setModelData(editor, shown, index);
        // A value some selected rows hold already still goes to the others.
        if (typed.isNull())
            return;
        const QModelIndexList selected = m_window.m_grid->selectionModel()->selectedIndexes();
        QList<int> rows;
        const bool among = std::any_of(selected.begin(), selected.end(), [&](const QModelIndex& i) {
            return i.row() == index.row();
        });
        if (among) {
            for (const QModelIndex& cell : selected)
                rows.append(cell.row());
        } else {
            rows.append(index.row());
        }
        // A selected row yields an index for each of its selected cells, so its number comes up
        // several times. Whole rows 3 and 5 selected give 3, 3, ..., 5, 5, ... and end as 3, 5;
        // the edited cell's column is the one written in both.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        QList<PilotTableModel::CellValue> cells;
        // Rows are mapped while nothing has been written yet: a changed value could move rows in a
        // sorted or filtered view, and proxy rows still to be mapped would then mean other pilots.
        const PilotTableProxy& proxy = *m_window.m_proxy;
        for (const int row : rows)
            cells.append(
                {proxy.mapToSource(proxy.index(row, index.column())).row(), index.column(), typed});
        m_window.m_model.set_values(cells);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(PilotProblemRole).isValid()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = m_window.style()->standardIcon(QStyle::SP_MessageBoxWarning);
        }
    }

private:
    PilotTableWindow& m_window;
};

// Makes the proxy first, since the grid and the chart are both set upon it, and restores the
// columns and the read-only state last, when the grid and the Paste action exist.
PilotTableWindow::PilotTableWindow(PilotTableModel& model, QUndoStack* undo_stack, Desktop& desktop,
                                   Settings& settings, QWidget* owner)
    : QWidget(owner, Qt::Window), m_model(model), m_desktop(desktop), m_settings(settings)
{
    setObjectName(QStringLiteral("PilotsTable"));
    setWindowTitle(QStringLiteral("Pilots table"));

    m_proxy = new PilotTableProxy(this);
    m_proxy->setSourceModel(&model);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("txtfind"));
    m_find->setAccessibleName(QStringLiteral("Find pilots"));
    m_find->setPlaceholderText(QStringLiteral("Find by name, robot or file (Ctrl+F)"));
    m_find->setClearButtonEnabled(true);
    m_find->installEventFilter(this);
    connect(m_find, &QLineEdit::textChanged, m_proxy, &PilotTableProxy::set_find_text);

    m_tournament_order = new QPushButton(QStringLiteral("Back to tournament order"), this);
    m_tournament_order->setObjectName(QStringLiteral("cmdtournamentorder"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("cmdcopy"));

    m_grid = new Grid(model, this);
    m_grid->setObjectName(QStringLiteral("PilotGrid"));
    m_grid->setAccessibleName(QStringLiteral("Pilots"));
    m_grid->setModel(m_proxy);
    m_grid->setItemDelegate(new CellDelegate(*this));
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::DoubleClicked);
    m_grid->verticalHeader()->hide();
    // Rows of one height: the view need not measure 32767 of them.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsMovable(false);
    // Section -1 means unsorted. It is set before sorting is enabled, because enabling it sorts at
    // once by whatever section the indicator names.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            &PilotTableWindow::show_column_menu);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &PilotTableWindow::double_clicked);

    // The chart draws the rows as the grid shows them: found, in tournament order.
    m_chart = new PilotChart(this);
    m_chart->setObjectName(QStringLiteral("PilotChart"));
    m_chart->set_model(m_proxy);
    connect(m_chart, &PilotChart::row_clicked, this, [this](int row) {
        // With no current cell the column is -1, so the first column is used. A valid current
        // column is kept, so that a click in the chart moves the keyboard position by row only.
        const QModelIndex cell = m_proxy->index(row, std::max(0, m_grid->currentIndex().column()));
        m_grid->setCurrentIndex(cell);
        m_grid->selectRow(row);
        m_grid->scrollTo(cell);
    });
    connect(m_tournament_order, &QPushButton::clicked, this, [this] {
        m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        m_proxy->back_to_tournament_order();
    });
    connect(copy, &QPushButton::clicked, this, &PilotTableWindow::copy_rows);
    connect(&model, &PilotTableModel::problem_found, this, &PilotTableWindow::show_problem);

    auto* find = new QAction(QStringLiteral("Find"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    auto* copy_action = new QAction(QStringLiteral("Copy"), this);
    copy_action->setShortcut(QKeySequence::Copy);
    connect(copy_action, &QAction::triggered, this, &PilotTableWindow::copy_rows);
    m_paste = new QAction(QStringLiteral("Paste"), this);
    m_paste->setShortcut(QKeySequence::Paste);
    connect(m_paste, &QAction::triggered, this, &PilotTableWindow::paste_block);
    // The standard Close keys (Ctrl+W, Ctrl+F4) close this window as its close box does.
    auto* close_action = new QAction(QStringLiteral("Close"), this);
    close_action->setShortcuts(QKeySequence::Close);
    connect(close_action, &QAction::triggered, this, &QWidget::close);
    // The actions stand in no menu or tool bar; being added to the window is what makes their
    // shortcuts work.
    addActions({find, copy_action, m_paste, close_action});
    if (undo_stack) {
        QAction* undo = undo_stack->createUndoAction(this);
        undo->setShortcut(QKeySequence::Undo);
        QAction* redo = undo_stack->createRedoAction(this);
        redo->setShortcut(QKeySequence::Redo);
        addActions({undo, redo});
    }
    // The grid's own copy would take the shortcut first.
    m_grid->installEventFilter(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_find, 1);
    bar->addWidget(m_tournament_order);
    bar->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("PilotTableSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_grid);
    split->addWidget(m_chart);
    // Extra height is shared 3 to 2: of 100 pixels more, the grid takes 60 and the chart 40.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    resize(900, 680);

    restore_columns();
    set_read_only(model.is_read_only());
}

// hideEvent() of this class is out of reach once the base destructor runs, so the place is kept
// here while the window is still whole.
PilotTableWindow::~PilotTableWindow()
{
    // A window closed with its owner is destroyed without being hidden first.
    if (isVisible())
        keep_place();
}

void PilotTableWindow::keep_place() const
{
    // The geometry is binary, so it is stored as Base64 text, in a list of one; showEvent()
    // reverses both steps.
    write_setting(m_settings, settings_keys::pilot_table_place,
                  {QString::fromLatin1(saveGeometry().toBase64())});
}

void PilotTableWindow::set_read_only(bool read_only)
{
    // Disabling the action stops its shortcut, but the grid's event filter calls paste_block()
    // directly, which is why that method asks the model again.
    m_model.set_read_only(read_only);
    m_paste->setEnabled(!read_only);
}

void PilotTableWindow::show_problem(const QString& message)
{
    // An undo from the main window's menu reports here too, over whichever window is shown.
    QWidget* over = isVisible() || !parentWidget() ? this : parentWidget()->window();
    m_desktop.show_message(over, {windowTitle(), message, QMessageBox::Ok, QMessageBox::Warning});
}

QList<int> PilotTableWindow::shown_columns() const
{
    QList<int> columns;
    const QHeaderView* header = m_grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            columns.append(column);
    }
    return columns;
}

void PilotTableWindow::restore_columns()
{
    QList<int> shown;
    for (const QString& key : read_setting(m_settings, settings_keys::pilot_table_columns)) {
        // A key the model does not know comes back as a negative column and is skipped.
        if (const int column = m_model.column_of_key(key); column >= 0)
            shown.append(column);
    }
    if (shown.isEmpty())
        shown = m_model.default_columns();
    for (int column = 0; column < m_model.columnCount(); ++column)
        m_grid->setColumnHidden(column, !shown.contains(column));
}

void PilotTableWindow::keep_columns() const
{
    QStringList keys;
    // Keys are stored rather than column numbers, so a saved choice holds when the columns are
    // renumbered.
    for (const int column : shown_columns())
        keys.append(m_model.column_key(column));
    write_setting(m_settings, settings_keys::pilot_table_columns, keys);
}

void PilotTableWindow::show_column_menu(const QPoint& at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnucolumns"));
    for (int column = 0; column < m_model.columnCount(); ++column) {
        QAction* action = menu.addAction(m_model.headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        // Set before toggled is connected; otherwise building the menu would already run the
        // handler and write the setting.
        action->setChecked(!m_grid->isColumnHidden(column));
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            m_grid->setColumnHidden(column, !shown);
            keep_columns();
        });
    }
    menu.exec(m_grid->horizontalHeader()->mapToGlobal(at));
}

void PilotTableWindow::double_clicked(const QModelIndex& index)
{
    if (index.column() != m_model.column_of_item(pilot_items::item_of(&PilotRecord::name)))
        return;
    // The signal speaks of a list entry, so the shown row is mapped first: with sorting or a
    // filter, row 0 of the grid may be entry 57.
    const int row = m_proxy->mapToSource(index).row();
    Q_EMIT open_pilot_requested(row, m_model.path(row));
}

// copy_rows() writes this line and paste_block() recognises it by comparing text, so both must go
// on using the same function.
QString PilotTableWindow::header_line(const QList<int>& columns) const
{
    QStringList header;
    for (const int column : columns)
        header.append(m_model.headerData(column, Qt::Horizontal).toString());
    return header.join(u'\t');
}

void PilotTableWindow::copy_rows()
{
    QList<int> rows;
    for (const QModelIndex& cell : m_grid->selectionModel()->selectedIndexes())
        rows.append(cell.row());
    // Brings the rows into the order shown, whatever order they were selected in, and drops
    // repeats: cells in rows 5, 2 and 5 copy rows 2 and 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    const QList<int> columns = shown_columns();
    QStringList lines{header_line(columns)};
    for (const int row : rows) {
        QStringList cells;
        // The values as stored, so that a block pasted back sets the same.
        for (const int column : columns)
            cells.append(m_proxy->index(row, column).data(Qt::EditRole).toString());
        lines.append(cells.join(u'\t'));
    }
    QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}

void PilotTableWindow::paste_block()
{
    if (m_model.is_read_only())
        return;
    QString text = QApplication::clipboard()->text();
    // Line ends of carriage return and line feed become plain line feeds, so no stray character
    // stays in a row's last value.
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    QStringList lines = text.split(u'\n');
    const QList<int> columns = shown_columns();
    // Rows copied from this table come with its header line first, which is no pilot's.
    if (lines.first() == header_line(columns)) {
        lines.removeFirst();
        if (lines.isEmpty())
            return;
    }
    const auto visual = [&columns](int column) { return columns.indexOf(column); };
    // A whole row selected holds the hidden columns' cells too: only the shown ones take values.
    QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    selected.removeIf([&visual](const QModelIndex& cell) { return visual(cell.column()) < 0; });
    QModelIndex start = m_grid->currentIndex();
    if (start.isValid() && visual(start.column()) < 0)
        start = {};
    // The block starts at the earliest of the current cell and the selected ones, by row first and
    // then by shown column. With the current cell in row 4 and cells selected in row 3 at
    // positions 5 and 1, it starts in row 3 at position 1.
    for (const QModelIndex& cell : selected) {
        if (!start.isValid() || cell.row() < start.row() ||
            (cell.row() == start.row() && visual(cell.column()) < visual(start.column())))
            start = cell;
    }
    if (!start.isValid())
        return;
    QList<PilotTableModel::CellValue> cells;
    // Cells that may not be edited are passed over while the rest of the block is still set. Rows
    // are mapped here, before set_values() can change what the proxy shows.
    const auto add = [&](int row, int column, const QString& value) {
        if (!(m_proxy->index(row, column).flags() & Qt::ItemIsEditable))
            return;
        cells.append({m_proxy->mapToSource(m_proxy->index(row, column)).row(), column, value});
    };
    if (lines.size() == 1 && !lines.first().contains(u'\t') && selected.size() > 1) {
        // One value into every selected cell.
        for (const QModelIndex& cell : selected)
            add(cell.row(), cell.column(), lines.first());
    } else {
        // What reaches past the last row or the last shown column is dropped. With 4 shown columns
        // and the start at position 2, a line of 3 values sets positions 2 and 3 and loses the
        // third.
        for (int line = 0; line < lines.size(); ++line) {
            const int row = start.row() + line;
            if (row >= m_proxy->rowCount())
                break;
            const QStringList values = lines[line].split(u'\t');
            for (int i = 0; i < values.size(); ++i) {
                const int at = visual(start.column()) + i;
                if (at >= columns.size())
                    break;
                add(row, columns[at], values[i]);
            }
        }
    }
    if (!cells.isEmpty())
        m_model.set_values(cells);
}

bool PilotTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape in a filled find box is accepted already as ShortcutOverride, so that no shortcut
        // takes it, and the KeyPress that follows clears the text. In an empty box it passes on
        // unchanged.
        if (watched == m_find && key->key() == Qt::Key_Escape && !m_find->text().isEmpty()) {
            if (event->type() == QEvent::KeyPress)
                m_find->clear();
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
        // Returning true keeps the key from the grid's own handling, so whole rows are copied
        // rather than what the view would put on the clipboard itself.
        if (watched == m_grid && event->type() == QEvent::KeyPress &&
            (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste))) {
            if (key->matches(QKeySequence::Copy))
                copy_rows();
            else
                paste_block();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PilotTableWindow::showEvent(QShowEvent* event)
{
    // Placed on the first show only; a window hidden and shown again stays where it was. Geometry
    // that cannot be restored is treated like none saved.
    if (!m_placed) {
        m_placed = true;
        const QStringList saved = read_setting(m_settings, settings_keys::pilot_table_place);
        if (saved.isEmpty() || !restoreGeometry(QByteArray::fromBase64(saved.first().toLatin1())))
            place_beside_owner(*this, smallest_width, true);
    }
    QWidget::showEvent(event);
}

void PilotTableWindow::hideEvent(QHideEvent* event)
{
    keep_place();
    QWidget::hideEvent(event);
}

} // namespace vrk
