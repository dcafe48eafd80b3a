#include "main_window.h"

#include "compiler_window.h"
#include "export/export_scripts.h"
#include "export_job.h"
#include "files/pilot_record.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_list_widget.h"
#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/form_layout.h"
#include "ui/modal.h"
#include "ui/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace vrk {
namespace {

constexpr QSize client_size{576, 334};

} // namespace

MainWindow::MainWindow(Desktop& desktop, Settings& settings, QWidget* parent)
    : MainWindow(desktop, nullptr, &settings, parent)
{
}

MainWindow::MainWindow(Desktop& desktop, QWidget* parent)
    : MainWindow(desktop, std::make_unique<MemorySettings>(), nullptr, parent)
{
}

MainWindow::MainWindow(Desktop& desktop, std::unique_ptr<Settings> own_settings, Settings* settings,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      m_desktop(desktop), m_own_settings(std::move(own_settings)),
      m_settings(settings ? *settings : *m_own_settings), m_windows(this, desktop)
{
    setObjectName(QStringLiteral("Form1"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(client_size);
    setCentralWidget(client);

    auto* line = new QFrame(client);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, client_size.width(), 2);

    connect(add_button(client, QStringLiteral("Command4"), QStringLiteral("Add pilot"),
                       {40, 10, 111, 41}),
            &QPushButton::clicked, this, &MainWindow::Command4_Click);
    connect(add_button(client, QStringLiteral("Command2"), QStringLiteral("Remove pilot"),
                       {165, 10, 111, 41}),
            &QPushButton::clicked, this, &MainWindow::Command2_Click);
    connect(add_button(client, QStringLiteral("Command1"), QStringLiteral("Create/edit Pilot"),
                       {415, 10, 111, 41}),
            &QPushButton::clicked, this, &MainWindow::Command1_Click);
    QPushButton* minimise =
        add_button(client, QStringLiteral("Command5"), QStringLiteral("_"), {550, 10, 21, 21});
    minimise->setAccessibleName(QStringLiteral("Minimise"));
    minimise->setToolTip(QStringLiteral("Minimise"));
    connect(minimise, &QPushButton::clicked, this, &MainWindow::Command5_Click);

    List1 = new PilotListWidget(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Pilot list"));
    List1->setGeometry(10, 60, 556, 264);
    connect(List1, &PilotListWidget::files_dropped, this, &MainWindow::List1_FilesDropped);
    // A double click selects the entry with its first press.
    connect(List1, &QListWidget::itemDoubleClicked, this, &MainWindow::mnupilotedit_Click);
    m_title_update.setSingleShot(true);
    m_title_update.setInterval(0);
    connect(&m_title_update, &QTimer::timeout, this, &MainWindow::update_title);
    const auto list_changed = [this] { m_title_update.start(); };
    QAbstractItemModel* list = List1->model();
    connect(list, &QAbstractItemModel::rowsInserted, this, list_changed);
    connect(list, &QAbstractItemModel::rowsRemoved, this, list_changed);
    connect(list, &QAbstractItemModel::rowsMoved, this, list_changed);
    connect(list, &QAbstractItemModel::modelReset, this, list_changed);
    connect(list, &QAbstractItemModel::dataChanged, this, list_changed);

    build_menus();
    build_list_menu();
    take_as_unchanged({}, {});
    setFixedSize(client_size.width(), client_size.height() + menuBar()->sizeHint().height());
    center_on_screen(*this);
}

MainWindow::~MainWindow()
{
    if (m_compiler)
        m_settings.set_strings(QString::fromLatin1(compiler_place_key),
                               {QString::fromLatin1(m_compiler->placement().toBase64())});
    // Lets an export still running end before the window's parts go.
    delete m_export;
    // The list empties as it goes, after the title's timer.
    List1->model()->disconnect(this);
}

void MainWindow::build_menus()
{
    const auto add = [this](QMenu* menu, const char* name, const QString& text,
                            const QKeySequence& shortcut, void (MainWindow::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    add(file, "mnufilenew", QStringLiteral("New"), QKeySequence::New,
        &MainWindow::mnufilenew_Click);
    add(file, "mnufilesafe", QStringLiteral("Save"), QKeySequence::Save,
        &MainWindow::mnufilesafe_Click);
    add(file, "mnufilesaveas", QStringLiteral("Save As..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &MainWindow::mnufilesaveas_Click);
    add(file, "mnufileload", QStringLiteral("Load"), QKeySequence::Open,
        &MainWindow::mnufileload_Click);
    m_recent_menu = file->addMenu(QStringLiteral("Open Recent"));
    m_recent_menu->setObjectName(QStringLiteral("mnufilerecent"));
    m_recent_menu->menuAction()->setObjectName(QStringLiteral("mnufilerecentmenu"));
    build_recent_menu();
    add(file, "mnufileexport", QStringLiteral("Export to VRK"), QKeySequence(Qt::CTRL | Qt::Key_E),
        &MainWindow::mnufileexport_Click);
    m_export_again =
        add(file, "mnufileexportagain", QStringLiteral("Export again"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &MainWindow::mnufileexportagain_Click);
    add(file, "mnuexitq", QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
        &MainWindow::mnuexitq_Click);

    QMenu* tournament = menuBar()->addMenu(QStringLiteral("&Tournament"));
    tournament->setObjectName(QStringLiteral("mnutour"));
    add(tournament, "mnutourprop", QStringLiteral("properties"), QKeySequence(),
        &MainWindow::mnutourprop_Click);
    add(tournament, "mnutourcheck", QStringLiteral("Check"), QKeySequence(Qt::Key_F7),
        &MainWindow::mnutourcheck_Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuhelp"));
    add(help, "mnuabout", QStringLiteral("About"), QKeySequence(Qt::Key_F1),
        &MainWindow::mnuabout_Click);
    add(help, "mnunotes", QStringLiteral("Notes"), QKeySequence(), &MainWindow::mnunotes_Click);
}

void MainWindow::build_list_menu()
{
    m_list_menu = new QMenu(List1);
    m_list_menu->setObjectName(QStringLiteral("mnupilot"));
    const auto add = [this](const char* name, const QString& text, const QList<QKeySequence>& keys,
                            void (MainWindow::*handler)()) {
        QAction* action = m_list_menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // The keys act on the list's selection, so only while the list has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        List1->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add("mnupilotedit", QStringLiteral("Edit pilot"),
        {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)},
        &MainWindow::mnupilotedit_Click);
    m_move_up = add("mnupilotup", QStringLiteral("Move up"), {QKeySequence(Qt::ALT | Qt::Key_Up)},
                    &MainWindow::mnupilotup_Click);
    m_move_down = add("mnupilotdown", QStringLiteral("Move down"),
                      {QKeySequence(Qt::ALT | Qt::Key_Down)}, &MainWindow::mnupilotdown_Click);
    add("mnupilotremove", QStringLiteral("Remove pilot"), {QKeySequence(QKeySequence::Delete)},
        &MainWindow::Command2_Click);
    m_locate =
        add("mnupilotlocate", QStringLiteral("Locate..."), {}, &MainWindow::mnupilotlocate_Click);

    List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List1, &QWidget::customContextMenuRequested, this, &MainWindow::List1_ContextMenu);
    // What the menu greyed out for its entry, the keys may try on the next one.
    connect(m_list_menu, &QMenu::aboutToHide, this, [this] {
        m_move_up->setEnabled(true);
        m_move_down->setEnabled(true);
        m_locate->setEnabled(true);
    });
}

QStringList MainWindow::pilot_paths() const
{
    QStringList paths;
    paths.reserve(List1->count());
    for (int row = 0; row < List1->count(); ++row)
        paths.append(List1->item(row)->text());
    return paths;
}

void MainWindow::set_pilot_paths(const QStringList& paths)
{
    List1->clear();
    List1->addItems(paths);
    List1->setCurrentRow(-1);
    List1->clearSelection();
}

int MainWindow::selected_pilot() const
{
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    return selected.isEmpty() ? -1 : List1->row(selected.constFirst());
}

namespace {

QString list_full_text()
{
    return QStringLiteral("The pilot list is full: a tournament holds at most %1 pilots.")
        .arg(MainWindow::max_pilots);
}

// The one message about the files that were not added: why, for the first few, and how many
// more; then how many found the list full.
QString not_added_text(const QStringList& reasons, qsizetype left_out)
{
    constexpr qsizetype listed = 10;
    QStringList parts;
    if (reasons.size() == 1)
        parts << QStringLiteral("This pilot was not added.");
    else if (reasons.size() > 1)
        parts << QStringLiteral("%1 pilots were not added.").arg(reasons.size());
    parts << reasons.mid(0, listed);
    if (reasons.size() > listed)
        parts << QStringLiteral("... and %1 more.").arg(reasons.size() - listed);
    if (left_out == 1)
        parts << list_full_text() + QStringLiteral(" 1 more file was not added.");
    else if (left_out > 1)
        parts << list_full_text() + QStringLiteral(" %1 more files were not added.").arg(left_out);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

// Reading the items up to the photo number proves the file is a pilot file that far, and the
// number items among them must hold numbers, as the export will need: that tells a pilot file
// from any other file with enough lines in it.
Status MainWindow::check_pilot_file(const QString& path)
{
    const auto values = read_pilot_values(path, pilot_items::checked_by_add_pilot);
    return values ? check_pilot_for_export(values.value(), path) : values.status();
}

bool MainWindow::pilot_list_full()
{
    if (List1->count() < max_pilots)
        return false;
    show_error(m_desktop, this, QStringLiteral("Pilot list full"), list_full_text());
    return true;
}

void MainWindow::Command4_Click()
{
    if (pilot_list_full())
        return;
    const QStringList chosen = m_desktop.choose_files(this, m_dialog1);
    m_dialog1.reset();
    add_pilot_files(chosen);
}

void MainWindow::List1_FilesDropped(const QStringList& paths)
{
    add_pilot_files(paths);
}

void MainWindow::add_pilot_files(const QStringList& paths)
{
    // A file that is no pilot is skipped; the others still go in, until the list is full.
    QStringList reasons;
    qsizetype left_out = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (List1->count() >= max_pilots) {
            left_out = paths.size() - i;
            break;
        }
        if (const Status checked = check_pilot_file(paths[i]); checked)
            List1->addItem(paths[i]);
        else
            reasons.append(checked.error());
    }
    if (!reasons.isEmpty() || left_out > 0)
        show_error(m_desktop, this,
                   reasons.isEmpty() ? QStringLiteral("Pilot list full")
                                     : QStringLiteral("File error"),
                   not_added_text(reasons, left_out));
}

void MainWindow::Command2_Click()
{
    const int row = selected_pilot();
    if (row < 0)
        return;
    delete List1->takeItem(row);
    List1->setCurrentRow(-1);
    List1->clearSelection();
}

void MainWindow::List1_ContextMenu(const QPoint& where)
{
    QListWidgetItem* entry = List1->itemAt(where);
    if (!entry)
        return;
    List1->setCurrentItem(entry);
    const int row = List1->row(entry);
    m_move_up->setEnabled(row > 0);
    m_move_down->setEnabled(row + 1 < List1->count());
    m_locate->setEnabled(!QFileInfo(entry->text()).isFile());
    m_list_menu->popup(List1->viewport()->mapToGlobal(where));
}

void MainWindow::mnupilotup_Click()
{
    move_selected_pilot(-1);
}

void MainWindow::mnupilotdown_Click()
{
    move_selected_pilot(1);
}

void MainWindow::move_selected_pilot(int step)
{
    const int row = selected_pilot();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= List1->count())
        return;
    List1->insertItem(to, List1->takeItem(row));
    List1->setCurrentRow(to);
}

void MainWindow::mnupilotedit_Click()
{
    const int row = selected_pilot();
    if (row < 0)
        return;
    const QString path = List1->item(row)->text();
    Command1_Click();
    m_windows.form2.get().load_file(path);
}

void MainWindow::Command1_Click()
{
    PilotEditor& editor = m_windows.form2.get();
    // The list shows what the file now holds.
    connect(&editor, &PilotEditor::pilot_saved, List1, [this](const QString& path) {
        List1->refresh_names({path});
        required_enemy_set(path);
    });
    // Every opening starts with an empty pilot: the editor goes when it closes.
    connect(
        &editor, &QDialog::finished, this, [this] { m_windows.form2.discard(); },
        Qt::SingleShotConnection);
    center_on_screen(editor, this);
    show_modal(editor);
}

void MainWindow::Command5_Click()
{
    showMinimized();
}

void MainWindow::mnufilenew_Click()
{
    if (!may_lose_changes())
        return;
    m_windows.discard_all();
    set_pilot_paths({});
    take_as_unchanged({}, {});
}

void MainWindow::mnuexitq_Click()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A changed tournament is never lost without a question; it comes before anything else.
    if (!m_leaving && !may_lose_changes()) {
        event->ignore();
        return;
    }
    m_leaving = true;
    if (m_export) {
        // The export finishes first, so that both scripts are whole; then the window closes
        // again by itself (closing was agreed to already) and the program ends, without
        // starting the tools. The window shows the progress till then.
        event->ignore();
        m_close_after_export = true;
        m_export->tell_closing();
        return;
    }
    event->accept();
    QApplication::quit();
}

void MainWindow::mnutourprop_Click()
{
    // Only "Save and Return" keeps the values; the close box discards them.
    TournamentPropertiesDialog& dialog = discard_unless_accepted(m_windows.form5, this);
    // Either way the properties may have changed.
    connect(&dialog, &QDialog::finished, this, &MainWindow::update_title, Qt::SingleShotConnection);
    center_on_screen(dialog, this);
    show_modal(dialog);
}

} // namespace vrk
