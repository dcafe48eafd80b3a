/*
 * Puts the main window together and turns its buttons, menus and list keys into calls on the
 * tournament document and the controllers. The document holds the state: commands change it, and
 * its signals bring the title and the recent projects up to date. Commands on a pilot take their
 * row from the list's selection, as a row of the tournament even when the list is filtered. The
 * controllers are built in a set order, because later ones are handed earlier ones, and the
 * destructor ends two of them by hand before the members go.
 */
#include "main_window.h"

#include "about_window.h"
#include "check_controller.h"
#include "document/pilot_list_model.h"
#include "document/pilot_roles.h"
#include "document/tournament_document.h"
#include "export_controller.h"
#include "notes_window.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_list_find.h"
#include "pilot_list_view.h"
#include "pilot_table_controller.h"
#include "project_memory.h"
#include "project_watcher.h"
#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/form_layout.h"
#include "ui/modal.h"
#include "ui/settings.h"
#include "ui/window_place.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUndoStack>

namespace vrk {
namespace {

// The client area before the find box is added. The constructor adds the box's height to it: the
// list then ends at 60 + 264 = 324 plus that height, which leaves 10 pixels below it.
constexpr QSize client_size{576, 334};

// Help "About" and "Notes": the window system places them; a screen too small for one makes
// it scroll. Both discard themselves when closed, so each opening starts afresh.
void show_placed_by_system(QDialog& window, const QWidget& owner)
{
    fit_to_screen(window, owner.screen());
    show_modal(window);
}

QString list_full_text()
{
    return QStringLiteral("The pilot list is full: a tournament holds at most %1 pilots.")
        .arg(TournamentDocument::max_pilots);
}

// The one message about the files that were not added: why, for the first few, and how many
// more; then how many found the list full.
QString not_added_text(const QStringList& reasons, qsizetype left_out)
{
    constexpr qsizetype listed = 10;
    QStringList parts;
    // Without reasons there is no heading at all, and the text starts with the sentence about the
    // full list.
    if (reasons.size() == 1)
        parts << QStringLiteral("This pilot was not added.");
    else if (reasons.size() > 1)
        parts << QStringLiteral("%1 pilots were not added.").arg(reasons.size());
    parts << reasons.mid(0, listed);
    // With 13 reasons the message holds a heading, the first ten reasons and "... and 3 more.";
    // with exactly ten this line is left out.
    if (reasons.size() > listed)
        parts << QStringLiteral("... and %1 more.").arg(reasons.size() - listed);
    if (left_out == 1)
        parts << list_full_text() + QStringLiteral(" 1 more file was not added.");
    else if (left_out > 1)
        parts << list_full_text() + QStringLiteral(" %1 more files were not added.").arg(left_out);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

// `settings` stays the caller's and must outlive the window, whose destructor still ends the table
// that writes to it.
MainWindow::MainWindow(Desktop& desktop, Settings& settings, QWidget* parent)
    : MainWindow(desktop, nullptr, &settings, parent)
{
}

MainWindow::MainWindow(Desktop& desktop, QWidget* parent)
    : MainWindow(desktop, std::make_unique<MemorySettings>(), nullptr, parent)
{
}

// One of `own_settings` and `settings` must be given, or m_settings would refer to nothing.
// Members are initialised in the order of the header, not of this list: m_own_settings has to stay
// ahead of m_settings, which may refer to what it holds, and m_document ahead of m_windows, which
// is handed it.
MainWindow::MainWindow(Desktop& desktop, std::unique_ptr<Settings> own_settings, Settings* settings,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      m_desktop(desktop), m_own_settings(std::move(own_settings)),
      m_settings(settings ? *settings : *m_own_settings), m_document(new TournamentDocument(this)),
      m_windows(this, desktop, m_document)
{
    setObjectName(QStringLiteral("Form1"));
    // Save As asks before it replaces another file.
    m_project_dialog.confirm_overwrite = true;
    // The order matters: the export takes the check by reference, and the table further down takes
    // the export.
    m_check = new CheckController(*this, desktop, *m_document);
    m_export = new ExportController(*this, desktop, m_settings, *m_document, *m_check);
    // The check exists before the export does, so it gets a function to ask instead of a value.
    // The function reads m_export at each call, so it follows later changes of the names, and
    // gives an empty path while there are none.
    const auto last_photo_script = [this] {
        const std::optional<ScriptNames> names = m_export->script_names();
        return names ? names->photo_script : QString();
    };
    m_check->set_last_photo_script(last_photo_script);
    m_windows.last_photo_script = last_photo_script;
    m_table = new PilotTableController(*this, desktop, m_settings, *m_document, *m_export);
    m_watcher = new ProjectWatcher(*m_document, this);
    connect(m_watcher, &ProjectWatcher::project_changed, this,
            [this] { project_changed_outside(false); });
    connect(m_watcher, &ProjectWatcher::project_removed, this,
            [this] { project_changed_outside(true); });
    // A changed pilot file asks the user nothing; only its entry in the list is read anew.
    connect(m_watcher, &ProjectWatcher::pilot_changed, this,
            [this](const QString& path) { m_document->pilot_model()->refresh({path}); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(client_size);
    setCentralWidget(client);

    auto* line = new QFrame(client);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, client_size.width(), 2);

    // Alt+A, Alt+R and Alt+C: the menus' Alt+F, E, T and H stay theirs.
    connect(add_button(client, QStringLiteral("Command4"), QStringLiteral("&Add pilot"),
                       {40, 10, 111, 41}),
            &QPushButton::clicked, this, &MainWindow::add_pilots);
    connect(add_button(client, QStringLiteral("Command2"), QStringLiteral("&Remove pilot"),
                       {165, 10, 111, 41}),
            &QPushButton::clicked, this, &MainWindow::remove_selected_pilot);
    connect(add_button(client, QStringLiteral("Command1"), QStringLiteral("&Create/edit Pilot"),
                       {415, 10, 111, 41}),
            &QPushButton::clicked, this, &MainWindow::open_pilot_editor);
    // The window flags above ask for no minimise button in the frame, so the window brings its
    // own.
    QPushButton* minimise =
        add_button(client, QStringLiteral("Command5"), QStringLiteral("_"), {550, 10, 21, 21});
    minimise->setAccessibleName(QStringLiteral("Minimise"));
    minimise->setToolTip(QStringLiteral("Minimise"));
    connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);

    m_list = new PilotListView(client);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setAccessibleName(QStringLiteral("Pilot list"));
    // The find box stands above the list: the window grows by its height, the list keeps its
    // size.
    auto* find = new PilotListFind(*client, *m_list, *m_document->pilot_model());
    const int find_height = find->box().height();
    find->box().setGeometry(10, 56, 556, find_height);
    m_list->setGeometry(10, 60 + find_height, 556, 264);
    client->setFixedSize(client_size + QSize(0, find_height));
    connect(m_list, &PilotListView::files_dropped, this, &MainWindow::add_pilot_files);
    // The list only asks for a move and the document carries it out. The selection is set
    // afterwards, because `to` is the moved pilot's row only once the document has changed.
    connect(m_list, &PilotListView::move_requested, this, [this](int from, int to) {
        m_document->move_pilot(from, to);
        m_list->select_row(to);
    });
    // A double click selects the entry with its first press.
    connect(m_list, &QAbstractItemView::doubleClicked, this, &MainWindow::edit_selected_pilot);
    // An entry the check or the table names opens as a double click on it does.
    const auto open_entry = [this, find](int row) {
        find->select_entry(row);
        edit_selected_pilot();
    };
    connect(m_check, &CheckController::open_requested, this, open_entry);
    connect(m_table, &PilotTableController::open_requested, this, open_entry);

    connect(m_document, &TournamentDocument::changed_changed, this, &MainWindow::update_title);
    connect(m_document, &TournamentDocument::file_changed, this, &MainWindow::update_title);
    // Each save and load puts the file first among the recent projects.
    const auto remember = [this] {
        if (!m_document->file().isEmpty()) {
            RecentProjects(m_settings).add(m_document->file());
            fill_recent_menu();
        }
    };
    connect(m_document, &TournamentDocument::saved, this, remember);
    connect(m_document, &TournamentDocument::replaced, this, remember);

    // The menus come before the size, since the window's fixed height includes the menu bar's size
    // hint, which depends on the menus in it. Centring comes last, when that size is settled.
    build_menus();
    build_list_menu();
    update_title();
    setFixedSize(client->width(), client->height() + menuBar()->sizeHint().height());
    center_on_screen(*this);
}

// The body runs before the members and the child objects are destroyed. A child deleted here takes
// itself off the window's list of children, so it is not deleted a second time.
MainWindow::~MainWindow()
{
    // Lets an export still running end before the window's parts go.
    delete m_export;
    // The table keeps its place in the settings, which go before the window's children.
    delete m_table;
    // The document and the list both go later, among the window's children. A list without a model
    // does not depend on which of them goes first.
    m_list->setModel(nullptr);
}

// Asks m_export for its script names and hands it the exit action straight away, so the
// controllers must exist before this is called.
void MainWindow::build_menus()
{
    // `handler` may be a method of the window or a lambda. With `this` as the receiver, the
    // connection ends with the window in either case. The action is returned for the entries that
    // are changed or handed on later.
    const auto add = [this](QMenu* menu, const char* name, const QString& text,
                            const QKeySequence& shortcut, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    add(file, "mnufilenew", QStringLiteral("&New"), QKeySequence::New, &MainWindow::new_tournament);
    add(file, "mnufilesafe", QStringLiteral("&Save"), QKeySequence::Save,
        &MainWindow::save_project);
    add(file, "mnufilesaveas", QStringLiteral("Save &As..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &MainWindow::save_project_as);
    add(file, "mnufileload", QStringLiteral("&Load"), QKeySequence::Open,
        &MainWindow::choose_project_to_load);
    m_recent_menu = file->addMenu(QStringLiteral("Open &Recent"));
    m_recent_menu->setObjectName(QStringLiteral("mnufilerecent"));
    m_recent_menu->menuAction()->setObjectName(QStringLiteral("mnufilerecentmenu"));
    // Another editor may have added to the list meanwhile.
    connect(m_recent_menu, &QMenu::aboutToShow, this, &MainWindow::fill_recent_menu);
    fill_recent_menu();
    add(file, "mnufileexport", QStringLiteral("&Export to VRK"), QKeySequence(Qt::CTRL | Qt::Key_E),
        [this] { m_export->export_with_dialogs(); });
    m_export_again =
        add(file, "mnufileexportagain", QStringLiteral("Export a&gain"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { m_export->export_again(); });
    // The signal connected next tells only of later changes, so the state at the start has to be
    // asked for here.
    m_export_again->setEnabled(m_export->script_names().has_value());
    connect(m_export, &ExportController::export_again_available, m_export_again,
            &QAction::setEnabled);
    // An ExportJob keeps the window from taking input but can let chosen actions go on working;
    // this is the action the export controller is given as the exit.
    m_export->set_exit_action(add(file, "mnuexitq", QStringLiteral("E&xit"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Q), &QWidget::close));

    // Each names the step it undoes or redoes.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuedit"));
    // The undo stack keeps the text and the enabled state of this action and the redo one up to
    // date, so nothing in the window has to.
    QAction* undo = m_document->undo_stack()->createUndoAction(edit);
    undo->setObjectName(QStringLiteral("mnueditundo"));
    undo->setShortcut(QKeySequence::Undo);
    edit->addAction(undo);
    QAction* redo = m_document->undo_stack()->createRedoAction(edit);
    redo->setObjectName(QStringLiteral("mnueditredo"));
    // The menu shows the first of the two keys; the second works just as well.
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addAction(redo);

    QMenu* tournament = menuBar()->addMenu(QStringLiteral("&Tournament"));
    tournament->setObjectName(QStringLiteral("mnutour"));
    add(tournament, "mnutourprop", QStringLiteral("&properties"), QKeySequence(),
        &MainWindow::show_properties);
    add(tournament, "mnutourcheck", QStringLiteral("&Check"), QKeySequence(Qt::Key_F7),
        [this] { m_check->show_check(); });
    add(tournament, "mnutourtable", QStringLiteral("Pilots &table"),
        QKeySequence(Qt::CTRL | Qt::Key_T), [this] { m_table->show_table(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuhelp"));
    add(help, "mnuabout", QStringLiteral("&About"), QKeySequence(Qt::Key_F1),
        [this] { show_placed_by_system(*new AboutWindow(this), *this); });
    add(help, "mnunotes", QStringLiteral("&Notes"), QKeySequence(),
        [this] { show_placed_by_system(*new NotesWindow(this), *this); });
}

// The same actions serve the context menu and the list's keys. They work on the selection, so the
// menu first has to select the entry it was opened on.
void MainWindow::build_list_menu()
{
    m_list_menu = new QMenu(m_list);
    m_list_menu->setObjectName(QStringLiteral("mnupilot"));
    const auto add = [this](const char* name, const QString& text, const QList<QKeySequence>& keys,
                            auto handler) {
        QAction* action = m_list_menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // The keys act on the list's selection, so only while the list has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        // Being in the menu is not enough for the keys: with a widget shortcut, the widget that
        // has the focus must hold the action itself.
        m_list->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Qt tells the Enter of the number pad from the main Return key, so both are named.
    add("mnupilotedit", QStringLiteral("Edit pilot"),
        {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)},
        &MainWindow::edit_selected_pilot);
    m_move_up = add("mnupilotup", QStringLiteral("Move up"), {QKeySequence(Qt::ALT | Qt::Key_Up)},
                    [this] { move_selected_pilot(-1); });
    m_move_down = add("mnupilotdown", QStringLiteral("Move down"),
                      {QKeySequence(Qt::ALT | Qt::Key_Down)}, [this] { move_selected_pilot(1); });
    add("mnupilotremove", QStringLiteral("Remove pilot"), {QKeySequence(QKeySequence::Delete)},
        &MainWindow::remove_selected_pilot);
    m_locate =
        add("mnupilotlocate", QStringLiteral("Locate..."), {}, &MainWindow::locate_selected_pilot);

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        // A click on the empty space below the entries opens no menu.
        const QModelIndex entry = m_list->indexAt(where);
        if (!entry.isValid())
            return;
        // In a filtered list the entry's row in the view may differ from its row in the
        // tournament, and the document and the commands need the latter.
        const int row = m_list->tournament_row(entry);
        m_list->select_row(row);
        m_move_up->setEnabled(row > 0 && m_list->moves_enabled());
        // Among five pilots the last has row 4, and 4 + 1 < 5 fails, so it cannot move down.
        m_move_down->setEnabled(row + 1 < m_list->count() && m_list->moves_enabled());
        // Offered only while no file stands at the pilot's path; a folder of that name counts as
        // none.
        m_locate->setEnabled(!QFileInfo(entry.data(PilotPathRole).toString()).isFile());
        // popup() returns at once, with the menu still open, so the greyed entries are put right
        // when the menu hides and not after this line.
        m_list_menu->popup(m_list->viewport()->mapToGlobal(where));
    });
    // What the menu greyed out for its entry, the keys may try on the next one.
    connect(m_list_menu, &QMenu::aboutToHide, this, [this] {
        m_move_up->setEnabled(true);
        m_move_down->setEnabled(true);
        m_locate->setEnabled(true);
    });
}

int MainWindow::selected_pilot() const
{
    return m_list->selected_row();
}

// Looks for room before the file dialog opens, so that nobody chooses files for a list that is
// already full. add_pilot_files() still counts, as more files may be chosen than fit.
void MainWindow::add_pilots()
{
    if (m_document->pilot_count() >= TournamentDocument::max_pilots) {
        show_error(m_desktop, this, QStringLiteral("Pilot list full"), list_full_text());
        return;
    }
    const QStringList chosen = m_desktop.choose_files(this, m_pilot_dialog);
    m_pilot_dialog.reset();
    add_pilot_files(chosen);
}

// With room for two and five paths, the second of them no pilot, the first and third go in, the
// second gives a reason and the last two are left out.
void MainWindow::add_pilot_files(const QStringList& paths)
{
    // A file that is no pilot is skipped; the others still go in, until the list is full.
    QStringList reasons;
    QStringList added;
    qsizetype left_out = 0;
    const qsizetype room = TournamentDocument::max_pilots - m_document->pilot_count();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Tested before the file is looked at: once the list is full, the remaining paths are only
        // counted, and a broken one among them gives no reason of its own.
        if (added.size() >= room) {
            left_out = paths.size() - i;
            break;
        }
        if (const Status checked = check_pilot_file(paths[i]); checked)
            added.append(paths[i]);
        else
            reasons.append(checked.error());
    }
    // Handed over in a single call, so that one undo takes back all the files of this command.
    m_document->add_pilots(added);
    // When some files were broken and others found no room, the title speaks of the file error and
    // the text tells both.
    if (!reasons.isEmpty() || left_out > 0)
        show_error(m_desktop, this,
                   reasons.isEmpty() ? QStringLiteral("Pilot list full")
                                     : QStringLiteral("File error"),
                   not_added_text(reasons, left_out));
}

void MainWindow::remove_selected_pilot()
{
    // Read before the selection is cleared below, which would leave no row to remove.
    const int row = selected_pilot();
    if (row < 0)
        return;
    // The selection goes first, while the list's layout still stands: after the removal the
    // view would lay out all its rows again at once to find where the selection was.
    m_list->select_row(-1);
    m_document->remove_pilot(row);
}

// Checks the bounds itself, although the context menu greys out moves that lead nowhere: the keys
// come here without the menu.
void MainWindow::move_selected_pilot(int step)
{
    const int row = selected_pilot();
    // Without a selection `row` is -1, and a step of 1 would give place 0, which looks valid. That
    // is why `row` is tested on its own as well.
    const int to = row + step;
    // A filtered list shows no places to move to.
    if (row < 0 || to < 0 || to >= m_list->count() || !m_list->moves_enabled())
        return;
    m_document->move_pilot(row, to);
    m_list->select_row(to);
}

void MainWindow::locate_selected_pilot()
{
    const int row = selected_pilot();
    if (row >= 0)
        m_check->locate_pilot(row);
}

// Opens the editor as the "Create/edit Pilot" button does, with an empty pilot, and then loads the
// selected file into it. This relies on show_modal() returning while the editor is still open.
void MainWindow::edit_selected_pilot()
{
    const int row = selected_pilot();
    if (row < 0)
        return;
    const QString path = m_document->pilot_path(row);
    open_pilot_editor();
    m_windows.pilot_editor.get().load_file(path);
}

void MainWindow::open_pilot_editor()
{
    PilotEditor& editor = m_windows.pilot_editor.get();
    // The list shows what the file now holds.
    connect(&editor, &PilotEditor::pilot_saved, this, [this](const QString& path) {
        m_document->pilot_model()->refresh({path});
        m_check->required_enemy_set(path);
    });
    // Every opening starts with an empty pilot: the editor goes when it closes.
    connect(
        &editor, &QDialog::finished, this, [this] { m_windows.pilot_editor.discard(); },
        Qt::SingleShotConnection);
    center_on_screen(editor, this);
    show_modal(editor);
}

void MainWindow::show_properties()
{
    // Only "Save and Return" keeps the values; the close box puts them back to their presets.
    TournamentPropertiesDialog& dialog = discard_unless_accepted(m_windows.properties, this);
    // Single-shot, so that a dialog kept for another opening does not gather one more of these
    // connections each time it is shown.
    connect(
        &dialog, &QDialog::finished, this,
        [this](int result) {
            // Escape ends a dialog as rejected too, so it resets the values just as the close box
            // does.
            if (result != QDialog::Accepted)
                m_document->reset_properties();
        },
        Qt::SingleShotConnection);
    center_on_screen(dialog, this);
    show_modal(dialog);
}

} // namespace vrk
