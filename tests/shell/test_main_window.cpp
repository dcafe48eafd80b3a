/*
 * Feeds the main window clicks, keys, menu actions and drops, and checks the document's pilot
 * entries, the selection and the dialogs and messages the scripted desktop has recorded. Answers
 * are queued on the desktop before the action that opens a dialog, because they are used up while
 * that action runs. Fixtures writes pilot files of named kinds into a temporary folder, and
 * drop_files() plays the file manager. Adding a pilot can change the process's current folder, so
 * init() stores it and cleanup() puts it back. Tests with a matching _data slot run once for each
 * of its rows.
 */
#include "files/pilot_record.h"
#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "support/main_window_fixture.h"
#include "support/non_regular_files.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_windows.h"
#include "support/written_bytes.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

using namespace vrk;
using namespace vrk::testing;
using vrk::testing::first_lines;
using vrk::testing::pilot_bytes;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

namespace {

// The fixed seed yields the same 8192 bytes on every run, so the error text a test expects for
// them stays the same.
QByteArray binary_garbage()
{
    // Plenty of line ends and commas, so it is not simply too short.
    QRandomGenerator random(2);
    // The bytes start out unset, which is fine because the loop below writes each of them. With
    // 256 equally likely values, every value turns up about 32 times.
    QByteArray bytes(8192, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QByteArray prose()
{
    QByteArray text;
    for (int line = 1; line <= 100; ++line)
        text += "Line " + QByteArray::number(line) + " of a letter to the editor\r\n";
    return text;
}

// Files a user may pick, made on demand in a temporary folder.
class Fixtures {
public:
    // Both folders are made up front: "other" because a fixture is written into it, and "a
    // folder.plr" as a folder whose name passes for a pilot file.
    Fixtures()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("other"));
        QDir(m_dir.path()).mkpath(QStringLiteral("a folder.plr"));
    }

    QString folder() const { return m_dir.path(); }

    // Makes the file called `kind` and returns its full path.
    QString make(const QString& kind)
    {
        // Writes the file and returns its full path. Asking for the same kind again rewrites the
        // same file and returns the same path; tests count on that when they work out expected
        // paths from kinds.
        const auto file = [this](const QString& name, const QByteArray& bytes) {
            const QString path = m_dir.filePath(name);
            write_bytes(path, bytes);
            return path;
        };
        if (kind == u"good")
            return file(QStringLiteral("good.plr"), pilot_bytes(PilotRecord{}));
        if (kind == u"good 2")
            return file(QStringLiteral("second.plr"), pilot_bytes(PilotRecord{}));
        if (kind == u"other folder")
            return file(QStringLiteral("other/elsewhere.plr"), pilot_bytes(PilotRecord{}));
        // 57 items are the fewest that are accepted; the next kind is one item shorter and is
        // refused.
        if (kind == u"57 items")
            return file(QStringLiteral("short but enough.plr"),
                        first_lines(pilot_bytes(PilotRecord{}), 57));
        if (kind == u"56 items")
            return file(QStringLiteral("short.plr"), first_lines(pilot_bytes(PilotRecord{}), 56));
        if (kind == u"empty")
            return file(QStringLiteral("empty.plr"), {});
        if (kind == u"garbage")
            return file(QStringLiteral("garbage.plr"), binary_garbage());
        if (kind == u"prose")
            return file(QStringLiteral("letter.plr"), prose());
        // The path is returned without writing anything, so the file does not exist.
        if (kind == u"missing")
            return m_dir.filePath(QStringLiteral("missing.plr"));
        // The constructor has made this folder already.
        if (kind == u"folder")
            return m_dir.filePath(QStringLiteral("a folder.plr"));
        // Ends the program, so a misspelt kind cannot pass for a file that was rightly refused. It
        // does not return, so no path is needed after it.
        qFatal("unknown fixture");
    }

private:
    // Deletes the folder and its contents when the Fixtures object goes, so the paths are good for
    // as long as that object lives.
    QTemporaryDir m_dir;
};

// Ends the program when the button is missing: QVERIFY returns without a value and cannot be used
// in a function that has to return one.
QPushButton* button(MainWindow& window, const char* name)
{
    auto* found = window.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no button %s", name);
    return found;
}

PilotListView* list(MainWindow& window)
{
    return window.findChild<vrk::PilotListView*>(QStringLiteral("List1"));
}

// Drags `paths` from a file manager and drops them on the list.
bool drop_files(MainWindow& window, const QStringList& paths)
{
    // In a scrolling item view the viewport is the widget that lies under the mouse and receives
    // the drag events.
    QWidget* target = list(window)->viewport();
    QMimeData mime;
    QList<QUrl> urls;
    // A string with "://" in it is taken as a ready-made URL, anything else as a local path that
    // still has to be turned into one. So a caller can pass a web address, or a file URL with its
    // own percent encoding.
    for (const QString& path : paths)
        urls.append(path.contains(u"://") ? QUrl(path) : QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPointF at = target->rect().center();
    // A real drag is offered first and is dropped only where the offer was accepted, so a refused
    // enter event ends here with false. Both events merely point to the mime data, which stays
    // valid because sendEvent() delivers them before it returns.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void edit_menu_names_each_step_data();
    void edit_menu_names_each_step();

    void frame_and_caption();
    void controls_data();
    void controls();
    void mnemonics_are_unique();
    void menus_data();
    void menus();
    void add_pilot_data();
    void add_pilot();
    void add_same_file_twice();
    void add_several_files_data();
    void add_several_files();
    void remove_pilot_data();
    void remove_pilot();
    void minimise_and_restore();
    void list_limit_data();
    void list_limit();
    void dropped_files_data();
    void dropped_files();
    void what_is_no_file_is_refused_without_a_freeze_data();
    void what_is_no_file_is_refused_without_a_freeze();
    void file_new_discards_data_windows();

private:
    // The current folder from before the test, put back by cleanup().
    QString m_start_folder;
    // Declared before the window, which is built with a reference to it, so that it is destroyed
    // after the window.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

// The test selects the middle entry, b. Removing it leaves a and c; moving it down one place gives
// a, c, b.
void TestMainWindow::edit_menu_names_each_step_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << "Remove pilot"
                            << QStringList{"/p/a.plr", "/p/c.plr"};
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << "Move pilot"
                              << QStringList{"/p/a.plr", "/p/c.plr", "/p/b.plr"};
}

// Ctrl+Z puts the list back as it was, Ctrl+Y and Ctrl+Shift+Z do the step again; the menu
// names the step and is greyed when there is none.
void TestMainWindow::edit_menu_names_each_step()
{
    QFETCH(int, key);
    QFETCH(QString, step);
    QFETCH(QStringList, after);
    const QStringList before{"/p/a.plr", "/p/b.plr", "/p/c.plr"};
    m_window->document().replace_pilots(before);
    // With the stack cleared, the filled list is the starting point and the key press below is the
    // first step that can be undone.
    m_window->document().undo_stack()->clear();
    auto* undo = m_window->findChild<QAction*>(QStringLiteral("mnueditundo"));
    auto* redo = m_window->findChild<QAction*>(QStringLiteral("mnueditredo"));
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("Undo"));

    // Keyboard shortcuts such as Ctrl+Z are matched for the active window, so the test waits until
    // this one is.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    PilotListView* pilots = list(*m_window);
    pilots->setFocus();
    pilots->select_row(1);
    // Delete is pressed alone and Down together with Alt, as the row names say.
    QTest::keyClick(pilots, Qt::Key(key), key == Qt::Key_Delete ? Qt::NoModifier : Qt::AltModifier);
    QCOMPARE(m_window->document().pilot_entries(), after);
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("Undo ") + step);

    QTest::keyClick(pilots, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_window->document().pilot_entries(), before);
    // A single undo has to use up the stack, which shows that the key press was recorded as one
    // step.
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Redo ") + step);
    QTest::keyClick(pilots, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(m_window->document().pilot_entries(), after);
    // Undone once more so that Ctrl+Shift+Z has a step to do again.
    QTest::keyClick(pilots, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(pilots, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_window->document().pilot_entries(), after);
    // The list differs from its starting point again, and the caption carries a leading star;
    // frame_and_caption() shows that a fresh window has none.
    QVERIFY(m_window->windowTitle().startsWith(u'*'));
}

void TestMainWindow::init()
{
    // Has to be read before the test body, which may move into a temporary folder.
    m_start_folder = QDir::currentPath();
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    // Clicks and positions mean something only once the window is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::cleanup()
{
    // The window goes before the desktop it was given.
    m_window.reset();
    m_desktop.reset();
    // A test may leave the current folder inside a temporary folder that has since been deleted.
    // Without this step the next init() would start from a folder that no longer exists.
    QDir::setCurrent(m_start_folder);
}

void TestMainWindow::frame_and_caption()
{
    MainWindow& window = *m_window;
    QCOMPARE(window.objectName(), QStringLiteral("Form1"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vorrkan - Tournament Editor"));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    // About 578 x 345 with its menu bar, and taller by the find box over the list.
    const int find_height = list_find_box(window)->height();
    // The tolerances allow for fonts and menu bars of different heights. With a find box 30 high,
    // widths from 572 to 584 and heights from 355 to 395 pass.
    QVERIFY2(qAbs(window.width() - 578) <= 6 && qAbs(window.height() - find_height - 345) <= 20,
             qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));

    // The available area leaves out panels and task bars, so the centre may differ from that of
    // the whole screen.
    const QPoint screen_centre = window.screen()->availableGeometry().center();
    // The horizontal and vertical offsets are added up, and a total of 2 pixels is allowed for
    // rounding when a size is odd.
    QVERIFY2((window.frameGeometry().center() - screen_centre).manhattanLength() <= 2,
             "the main window is centred on the screen");

    // The separator runs along the top edge under the menu bar.
    auto* line = window.findChild<QFrame*>(QStringLiteral("Line1"));
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    // The position is taken in window coordinates, where a line directly under the menu bar starts
    // at the bar's height.
    QCOMPARE(line->mapTo(&window, QPoint(0, 0)).y(), window.menuBar()->height());
    QCOMPARE(line->width(), window.width());

    // A new window has an empty list, and -1 stands for no selection.
    QVERIFY(list(window)->count() == 0 && window.selected_pilot() == -1);
}

// Places are given relative to the central widget, so the height of the menu bar does not enter
// into them. The caption holds the mnemonic's ampersand; the spoken name must not.
void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("spoken"); // the name a screen reader says
    QTest::addColumn<QRect>("place");

    QTest::newRow("Add pilot") << "Command4"
                               << "&Add pilot"
                               << "Add pilot" << QRect(40, 10, 111, 41);
    QTest::newRow("Remove pilot") << "Command2"
                                  << "&Remove pilot"
                                  << "Remove pilot" << QRect(165, 10, 111, 41);
    QTest::newRow("Create/edit Pilot") << "Command1"
                                       << "&Create/edit Pilot"
                                       << "Create/edit Pilot" << QRect(415, 10, 111, 41);
    QTest::newRow("minimise") << "Command5"
                              << "_"
                              << "Minimise" << QRect(550, 10, 21, 21);
    // Lower by the height of the find box above it (below).
    QTest::newRow("list") << "List1" << QString() << "Pilot list" << QRect(10, 60, 556, 264);
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, spoken);
    QFETCH(QRect, place);

    auto* control = m_window->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QWidget* client = m_window->centralWidget();
    // The table gives the list's place as if there were no find box. With a box 30 high, the
    // expected place moves from 10, 60 to 10, 90 and keeps its size.
    if (name == u"List1")
        place.translate(0, list_find_box(*m_window)->height());
    QCOMPARE(QRect(control->mapTo(client, QPoint(0, 0)), control->size()), place);
    QVERIFY(client->rect().contains(control->geometry()));
    QVERIFY(control->isVisible());
    // Asks through the accessibility interface, the way a screen reader would, and not through the
    // widget's own property.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), spoken);
    // The list is no push button, so its row skips the caption checks.
    if (auto* push = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(push->text(), caption);
        // The drawn text must leave more than 4 pixels of the button's width free.
        QVERIFY2(push->fontMetrics().horizontalAdvance(shown_caption(caption)) < push->width() - 4,
                 "the caption fits its button");
    }
}

// No two controls or menus of the window answer the same Alt+letter, and every button with a
// caption has one.
void TestMainWindow::mnemonics_are_unique()
{
    // Maps a key combination to the text that claimed it first, so that a clash can name both.
    QMap<QKeySequence, QString> taken;
    // Returns false both for a text without a mnemonic and for one whose key is taken; the warning
    // tells the second case from the first.
    const auto take = [&taken](const QString& text) {
        // Reads the letter after the ampersand: "&File" gives Alt+F, and a text without an
        // ampersand gives an empty sequence.
        const QKeySequence keys = QKeySequence::mnemonic(text);
        if (keys.isEmpty())
            return false;
        if (taken.contains(keys)) {
            qWarning("%s and %s both answer %s", qPrintable(taken.value(keys)), qPrintable(text),
                     qPrintable(keys.toString()));
            return false;
        }
        taken.insert(keys, text);
        return true;
    };
    for (QAction* menu : m_window->menuBar()->actions())
        QVERIFY2(take(menu->text()), qPrintable(menu->text()));
    // A button without a letter in its text, such as the minimise button with its "_", needs no
    // mnemonic and is passed over.
    for (QAbstractButton* button : m_window->findChildren<QAbstractButton*>()) {
        // Buttons of the windows it owns, the pilot editor and the others, are theirs.
        if (button->window() != m_window.get() ||
            !button->text().contains(QRegularExpression(QStringLiteral("\\p{L}"))))
            continue;
        QVERIFY2(take(button->text()), qPrintable(button->text()));
    }
    // A label's mnemonic moves the focus to its buddy, so a label without a buddy claims no key.
    for (QLabel* label : m_window->findChildren<QLabel*>()) {
        if (label->window() == m_window.get() && label->buddy())
            QVERIFY2(take(label->text()), qPrintable(label->text()));
    }
    // Guards against loops that find nothing and so pass. The number has to be changed along with
    // the window's menus, captioned buttons and buddy labels.
    QCOMPARE(taken.size(), 7);

    // Alt+A presses "Add pilot", whose file dialog comes up.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Queued before the key press, so that the file dialog is answered at once and adds nothing.
    m_desktop->cancel();
    QTest::keyClick(m_window.get(), Qt::Key_A, Qt::AltModifier);
    // A button pressed through its mnemonic clicks after a short animation, so the dialog is
    // waited for.
    QTRY_COMPARE(m_desktop->dialogs.size(), 1);
}

// Captions and object names are parallel lists in menu order; "&Save", for instance, goes with
// "mnufilesafe". Both are compared exactly, ampersands and dots included.
void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("File") << "&File"
                          << QStringList{"&New",         "&Save",          "Save &As...",   "&Load",
                                         "Open &Recent", "&Export to VRK", "Export a&gain", "E&xit"}
                          << QStringList{"mnufilenew",         "mnufilesafe",       "mnufilesaveas",
                                         "mnufileload",        "mnufilerecentmenu", "mnufileexport",
                                         "mnufileexportagain", "mnuexitq"};
    QTest::newRow("Tournament") << "&Tournament"
                                << QStringList{"&properties", "&Check", "Pilots &table"}
                                << QStringList{"mnutourprop", "mnutourcheck", "mnutourtable"};
    QTest::newRow("Help") << "&Help" << QStringList{"&About", "&Notes"}
                          << QStringList{"mnuabout", "mnunotes"};
}

void TestMainWindow::menus()
{
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    QFETCH(QStringList, names);

    QMenu* menu = nullptr;
    // Titles are compared with their ampersands; if none matches, the pointer stays null and the
    // check below names the title.
    for (QAction* action : m_window->menuBar()->actions()) {
        if (action->text() == title)
            menu = action->menu();
    }
    QVERIFY2(menu, qPrintable(title));
    QStringList texts, object_names;
    for (QAction* action : menu->actions()) {
        // Separators are left out, so moving one does not upset the rows.
        if (action->isSeparator())
            continue;
        texts << action->text();
        object_names << action->objectName();
    }
    QCOMPARE(texts, items);
    QCOMPARE(object_names, names);
}

void TestMainWindow::add_pilot_data()
{
    QTest::addColumn<QString>("kind"); // a fixture, or "cancel"
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("problem"); // what the message says beside the file's name

    // The one row that adds nothing and also expects no message.
    QTest::newRow("cancel") << "cancel" << false << QString();
    QTest::newRow("good file") << "good" << true << QString();
    QTest::newRow("another folder") << "other folder" << true << QString();
    // This row and the next stand on either side of the limit: 57 items are enough, 56 are not.
    QTest::newRow("exactly 57 items") << "57 items" << true << QString();
    QTest::newRow("56 items") << "56 items" << false << "ends after item 56 of 92";
    QTest::newRow("empty file") << "empty" << false << "is empty";
    QTest::newRow("missing file") << "missing" << false << "No such file";
    QTest::newRow("folder") << "folder" << false << "folder";
    // This row and the next have lines enough and fail on what item 33 holds, so the message has
    // to quote the item and not complain of the length.
    QTest::newRow("binary garbage") << "garbage" << false << "item 33 (forget) holds";
    QTest::newRow("text that is no pilot")
        << "prose" << false << "item 33 (forget) holds \"Line 33 of a letter";
}

void TestMainWindow::add_pilot()
{
    QFETCH(QString, kind);
    QFETCH(bool, added);
    QFETCH(QString, problem);

    Fixtures files;
    // Starting in the fixture folder makes the later check of the current folder meaningful for
    // the row that picks from another one.
    QDir::setCurrent(files.folder());
    // An entry that is already there shows that a new pilot is appended and does not replace the
    // list.
    const QStringList before{QStringLiteral("/pilots/first.plr")};
    m_window->document().replace_pilots(before);

    QString path;
    if (kind == u"cancel") {
        m_desktop->cancel();
    } else {
        path = files.make(kind);
        m_desktop->choose(path);
    }
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);

    QCOMPARE(m_desktop->dialogs.size(), 1);
    const auto& dialog = m_desktop->dialogs.constFirst();
    // The name field starts out with the pattern itself in it.
    QCOMPARE(dialog.file_name, QStringLiteral("*.plr"));
    QCOMPARE(dialog.pattern, QStringLiteral("*.plr"));
    QVERIFY(dialog.title.isEmpty());
    QCOMPARE(dialog.default_suffix, QStringLiteral("plr"));
    QCOMPARE(dialog.mode, FileDialogMode::Open);
    QVERIFY(dialog.several);

    if (added) {
        // The entry is the full path and comes after what was there. The new pilot is not
        // selected.
        QCOMPARE(m_window->document().pilot_entries(), before + QStringList{path});
        QCOMPARE(m_window->selected_pilot(), -1);
        QVERIFY(m_desktop->messages.isEmpty());
    } else {
        QCOMPARE(m_window->document().pilot_entries(), before);
        if (problem.isEmpty()) {
            QVERIFY(m_desktop->messages.isEmpty());
        } else {
            QCOMPARE(m_desktop->messages.size(), 1);
            const QString text = m_desktop->last_message_text();
            // The message has to name the file by its full path as well as give the reason.
            QVERIFY2(text.contains(path) && text.contains(problem), qPrintable(text));
        }
    }
    // The current folder follows the chosen file. Just the "other folder" row really moves it, to
    // "other"; the remaining files lie in the folder that was current already. Cancel has no path,
    // and the missing file and the folder are left out.
    if (!path.isEmpty() && kind != u"missing" && kind != u"folder")
        QCOMPARE(QDir::currentPath(), QFileInfo(path).absolutePath());

    // The next Add pilot shows the pattern again, so its Cancel is recognised.
    m_desktop->cancel();
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
    // The cancelled second dialog must not change the count: one more than before if the first
    // file was added, else the same.
    QCOMPARE(m_window->document().pilot_entries().size(), before.size() + (added ? 1 : 0));
}

void TestMainWindow::add_same_file_twice()
{
    Fixtures files;
    // The bare name below is looked up in the current folder, so that has to be the folder of the
    // fixture.
    QDir::setCurrent(files.folder());
    const QString path = files.make(QStringLiteral("good"));
    // A name relative to the current folder still lands in the list as a full path.
    m_desktop->choose(QStringLiteral("good.plr"));
    // A second answer is queued, one for each click.
    m_desktop->choose(path);
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
    // The list keeps duplicates, and both spellings end up as the same full path.
    QCOMPARE(m_window->document().pilot_entries(), (QStringList{path, path}));
    QCOMPARE(m_desktop->dialogs.size(), 2);
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
}

void TestMainWindow::add_several_files_data()
{
    QTest::addColumn<QStringList>("picked"); // fixtures, in the dialog's order
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("named"); // the fixtures the one message is about

    QTest::newRow("two, in the dialog's order")
        << QStringList{"good 2", "good"} << QStringList{"good 2", "good"} << QStringList{};
    QTest::newRow("the same one twice")
        << QStringList{"good", "good"} << QStringList{"good", "good"} << QStringList{};
    // Three refused files are mixed with two good ones: the good ones are still added, and both
    // groups keep the order in which they were picked.
    QTest::newRow("bad ones among good ones")
        << QStringList{"garbage", "good", "56 items", "other folder", "missing"}
        << QStringList{"good", "other folder"} << QStringList{"garbage", "56 items", "missing"};
    QTest::newRow("none good") << QStringList{"empty", "prose"} << QStringList{}
                               << QStringList{"empty", "prose"};
}

void TestMainWindow::add_several_files()
{
    QFETCH(QStringList, picked);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, named);

    Fixtures files;
    const QStringList before{QStringLiteral("/pilots/first.plr")};
    m_window->document().replace_pilots(before);
    QStringList paths, expected;
    for (const QString& kind : picked)
        paths << files.make(kind);
    // Makes the kept kinds a second time, which gives the same paths as above.
    for (const QString& kind : kept)
        expected << files.make(kind);
    m_desktop->choose_several(paths);
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);

    QCOMPARE(m_desktop->dialogs.size(), 1);
    QCOMPARE(m_window->document().pilot_entries(), before + expected);
    // However many files are refused, there is one message for the whole pick, and none when all
    // of them are good.
    QCOMPARE(m_desktop->messages.size(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty()) {
        const auto& message = m_desktop->messages.constFirst();
        QCOMPARE(message.title, QStringLiteral("File error"));
        // The wording changes with the count: three refused files must give a text that starts
        // with "3 pilots were not added."
        QVERIFY2(message.text.startsWith(
                     named.size() == 1
                         ? QStringLiteral("This pilot was not added.")
                         : QStringLiteral("%1 pilots were not added.").arg(named.size())),
                 qPrintable(message.text));
        // In the dialog's order.
        qsizetype at = 0;
        for (const QString& kind : named) {
            // The search goes on from the previous hit, so a path that came out of order would not
            // be found. A result of -1 fails the check below, and so does 0, where the opening
            // sentence stands.
            at = message.text.indexOf(files.make(kind), at);
            QVERIFY2(at > 0, qPrintable(kind + QStringLiteral(": ") + message.text));
        }
    }
    // The dialog shows the pattern again next time, in the folder of the first file.
    QCOMPARE(QDir::currentPath(), QFileInfo(paths.constFirst()).absolutePath());
    m_desktop->cancel();
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
}

void TestMainWindow::remove_pilot_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<QStringList>("left");

    const QString a = QStringLiteral("/p/a.plr"), b = QStringLiteral("/p/b.plr"),
                  c = QStringLiteral("/p/c.plr");
    // Without a selection the button must leave the list as it is and stay silent.
    QTest::newRow("nothing selected") << QStringList{a, b} << -1 << QStringList{a, b};
    QTest::newRow("empty list") << QStringList{} << -1 << QStringList{};
    QTest::newRow("last selected") << QStringList{a, b, c} << 2 << QStringList{a, b};
    QTest::newRow("first selected") << QStringList{a, b, c} << 0 << QStringList{b, c};
    QTest::newRow("only entry") << QStringList{a} << 0 << QStringList{};
    // Removal goes by row and not by path, so one of the two equal entries remains.
    QTest::newRow("one of two equal paths") << QStringList{a, a, b} << 1 << QStringList{a, b};
}

void TestMainWindow::remove_pilot()
{
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    QFETCH(QStringList, left);

    m_window->document().replace_pilots(entries);
    PilotListView* pilots = list(*m_window);
    // The row is selected with a real click on the view. Rows with -1 skip the click, so nothing
    // is selected.
    if (selected >= 0) {
        const QRect row = entry_rect(*pilots, selected);
        QTest::mouseClick(pilots->viewport(), Qt::LeftButton, {}, row.center());
    }
    QCOMPARE(m_window->selected_pilot(), selected);

    QTest::mouseClick(button(*m_window, "Command2"), Qt::LeftButton);
    QCOMPARE(m_window->document().pilot_entries(), left);
    // The entry that moves up does not inherit the selection. The window's own index and the
    // view's selection model both have to be clear, or a second click could remove another pilot.
    QCOMPARE(m_window->selected_pilot(), -1);
    QVERIFY(pilots->selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestMainWindow::minimise_and_restore()
{
    const QStringList paths{QStringLiteral("/p/a.plr"), QStringLiteral("/p/b.plr")};
    m_window->document().replace_pilots(paths);
    QTest::mouseClick(button(*m_window, "Command5"), Qt::LeftButton);
    // The window system may report the new state later, so it is waited for.
    QTRY_VERIFY(m_window->isMinimized());

    m_window->showNormal();
    QTRY_VERIFY(!m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->document().pilot_entries(), paths);
}

void TestMainWindow::list_limit_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("by_drop"); // else by Add pilot
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("added");

    // The rows start with the list full or one place short of it. Dropping two files on a single
    // free place must add the first and refuse the second.
    const int full = TournamentDocument::max_pilots;
    QTest::newRow("full list, Add pilot") << full << false << 1 << 0;
    QTest::newRow("one place left, Add pilot") << full - 1 << false << 1 << 1;
    QTest::newRow("full list, drop") << full << true << 1 << 0;
    QTest::newRow("one place left, drop two") << full - 1 << true << 2 << 1;
}

void TestMainWindow::list_limit()
{
    QFETCH(int, entries);
    QFETCH(bool, by_drop);
    QFETCH(int, files);
    QFETCH(int, added);
    // Pinned because the message checks below look for this number as text.
    QCOMPARE(TournamentDocument::max_pilots, 32767); // the project file's 16-bit count

    Fixtures fixtures;
    const QString path = fixtures.make(QStringLiteral("good"));
    // Makes a list of that many copies of one path, 32767 or 32766 of them.
    m_window->document().replace_pilots(QStringList(entries, QStringLiteral("/p/a.plr")));

    if (by_drop) {
        // Drops the same file the given number of times in one go; duplicates count like any other
        // entry.
        drop_files(*m_window, QStringList(files, path));
    } else {
        // On a full list this answer stays unused, because no dialog opens to take it.
        m_desktop->choose(path);
        QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
        // A full list says so before any dialog opens.
        QCOMPARE(m_desktop->dialogs.size(), entries < TournamentDocument::max_pilots ? 1 : 0);
    }
    QCOMPARE(m_window->document().pilot_entries().size(), entries + added);
    if (added > 0)
        QCOMPARE(m_window->document().pilot_entries().last(), path);

    // With one place left and two files dropped, 1 is less than 2, so one message is due.
    const bool refused = added < files;
    QCOMPARE(m_desktop->messages.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(m_desktop->last_message_text().contains(u"32767"),
                 qPrintable(m_desktop->last_message_text()));

    // Now full: the next Add pilot says so and appends nothing.
    m_desktop->choose(path);
    QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
    // Each row ends at the limit: 32767 plus 0 or 32766 plus 1.
    QCOMPARE(m_window->document().pilot_entries().size(), TournamentDocument::max_pilots);
    QVERIFY(m_desktop->last_message_text().contains(u"32767"));
}

void TestMainWindow::dropped_files_data()
{
    QTest::addColumn<QStringList>("dropped"); // fixtures, or URLs
    QTest::addColumn<QStringList>("kept");    // the fixtures that reach the list
    QTest::addColumn<QStringList>("named");   // the fixtures a message is about

    QTest::newRow("one good") << QStringList{"good"} << QStringList{"good"} << QStringList{};
    QTest::newRow("two good, in order")
        << QStringList{"good 2", "good"} << QStringList{"good 2", "good"} << QStringList{};
    QTest::newRow("a bad one among good ones")
        << QStringList{"good", "garbage", "good 2"} << QStringList{"good", "good 2"}
        << QStringList{"garbage"};
    QTest::newRow("a folder") << QStringList{"folder"} << QStringList{} << QStringList{"folder"};
    QTest::newRow("too short") << QStringList{"56 items"} << QStringList{}
                               << QStringList{"56 items"};
    // Neither kept nor named: a web address is no local file, so the drop itself is turned down
    // without a message.
    QTest::newRow("a web address")
        << QStringList{"https://example.org/pilot.plr"} << QStringList{} << QStringList{};
}

void TestMainWindow::dropped_files()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, named);

    Fixtures files;
    // Web addresses are passed on as they are; any other name is made as a fixture.
    const auto path_of = [&files](const QString& kind) {
        return kind.contains(u"://") ? kind : files.make(kind);
    };
    QStringList paths, expected;
    for (const QString& kind : dropped)
        paths << path_of(kind);
    for (const QString& kind : kept)
        expected << path_of(kind);

    const bool accepted = drop_files(*m_window, paths);
    // The drop counts as accepted even when its file is refused with a message, as for the folder.
    // The web address is the one row that is not accepted.
    QCOMPARE(accepted, !kept.isEmpty() || !named.isEmpty());
    QCOMPARE(m_window->document().pilot_entries(), expected);
    QCOMPARE(m_window->selected_pilot(), -1);
    QCOMPARE(m_desktop->messages.size(), named.size());
    // Messages come in the order in which the files were dropped, so they are matched by index.
    for (int i = 0; i < named.size(); ++i) {
        const QString text = m_desktop->messages.at(i).text;
        QVERIFY2(text.contains(path_of(named.at(i))), qPrintable(text));
    }
    // A drop brings its own paths, so no file dialog may open.
    QVERIFY(m_desktop->dialogs.isEmpty());
}

void TestMainWindow::what_is_no_file_is_refused_without_a_freeze_data()
{
    QTest::addColumn<QString>("kind"); // a special file, or "no UTF-8 name"
    QTest::addColumn<QString>("reason");
    // Opening a pipe that nobody writes to can block, and /dev/zero has no end to read up to. Such
    // things have to be recognised by their type before their content is read.
    QTest::newRow("named pipe") << "named pipe"
                                << "it is a named pipe, not a file";
    QTest::newRow("socket") << "socket"
                            << "it is a socket, not a file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "it is a device, not a file";
    QTest::newRow("no UTF-8 name") << "no UTF-8 name"
                                   << "its name is not valid UTF-8";
}

void TestMainWindow::what_is_no_file_is_refused_without_a_freeze()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The byte E9 starts a three-byte sequence in UTF-8, and the full stop after it cannot
    // continue one, so the name is invalid there. In Latin-1 the same byte is an accented e.
    const QByteArray byte_name = "caf\xe9.plr";
    const bool bad_name = kind == u"no UTF-8 name";
    const QString path = bad_name ? vrk::testing::make_file_with_byte_name(
                                        dir.path(), byte_name, pilot_bytes(PilotRecord{}))
                                  : vrk::testing::make_special_file(dir.path(), kind);
    // A file manager hands over the name's bytes, %E9 and all.
    const QString dropped =
        bad_name ? QString::fromLatin1("file://" +
                                       QUrl::toPercentEncoding(
                                           QFile::encodeName(dir.path()) + '/' + byte_name, "/"))
                 : path;
    const QStringList before{QStringLiteral("/pilots/first.plr")};
    m_window->document().replace_pilots(before);

    {
        // The braces end this guard before the next one starts, so each is tied to its own step.
        vrk::testing::HangGuard guard("Add pilot");
        m_desktop->choose(path);
        QTest::mouseClick(button(*m_window, "Command4"), Qt::LeftButton);
    }
    {
        vrk::testing::HangGuard guard("dropping a file");
        // The URL built for the odd name contains "://", so drop_files() passes it on without
        // encoding it again. The other kinds go in as plain paths.
        drop_files(*m_window, {dropped});
    }
    // This name is made of bytes that a QString does not carry faithfully, so the file is removed
    // by its bytes before the temporary folder is cleared.
    if (bad_name)
        vrk::testing::remove_file_with_byte_name(dir.path(), byte_name);
    // One message comes from the dialog and one from the drop; both must give the same path and
    // reason.
    QCOMPARE(m_desktop->messages.size(), 2);
    for (const auto& message : m_desktop->messages) {
        QCOMPARE(message.title, QStringLiteral("File error"));
        QVERIFY2(message.text.contains(path) && message.text.contains(reason),
                 qPrintable(message.text));
    }
    QCOMPARE(m_window->document().pilot_entries(), before);
    // The window goes on taking events.
    bool fired = false;
    // A timer of 0 ms fires on the next pass through the event loop, so it fires only if the loop
    // still runs.
    QTimer::singleShot(0, m_window.get(), [&fired] { fired = true; });
    QTRY_VERIFY(fired);
}

void TestMainWindow::file_new_discards_data_windows()
{
    // get() makes a window on demand, and existing() reports whether there is one. The checks
    // after New have to use existing(), since get() would make the very window that should be
    // gone.
    DataWindows& windows = m_window->windows();
    m_window->document().replace_pilots({QStringLiteral("/p/a.plr"), QStringLiteral("/p/b.plr")});
    list(*m_window)->select_row(1);

    // Two fields are set away from their defaults, so that the comparison at the end can tell a
    // fresh window from the old one.
    TournamentProperties changed;
    changed.tournament_name = QStringLiteral("Loaded before");
    changed.description_width = QStringLiteral("100");
    windows.properties.get().set_properties(changed);
    // Calling get() here also makes the windows that have not been used yet, so all four exist
    // before New. The pointers watch the objects themselves, apart from the holders.
    const QPointer<QWidget> old_windows[] = {&windows.pilot_editor.get(),
                                             &windows.secret_options.get(), &windows.photo.get(),
                                             &windows.properties.get()};

    // The changed tournament is let go when New asks.
    m_desktop->answer(QMessageBox::Discard);
    m_window->findChild<QAction*>(QStringLiteral("mnufilenew"))->trigger();
    // An unused answer would mean that New never asked about the changes.
    QVERIFY(m_desktop->script_used_up());

    QVERIFY(m_window->document().pilot_entries().isEmpty());
    QCOMPARE(m_window->selected_pilot(), -1);
    QVERIFY(!windows.pilot_editor.existing() && !windows.secret_options.existing() &&
            !windows.photo.existing() && !windows.properties.existing());
    // The holders have let go of their windows by now, but the objects may still be waiting for
    // deletion, so they are cleared away before the pointers are checked.
    vrk::testing::drop_discarded_windows();
    for (const QPointer<QWidget>& old : old_windows)
        QVERIFY2(old.isNull(), "a discarded window is destroyed");
    // Nothing asked but the question, nothing written.
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(m_desktop->dialogs.isEmpty());

    // The next use makes a fresh window with its defaults.
    QCOMPARE(windows.properties.get().properties(), TournamentProperties{});
    // The get() in the comparison above has made this window.
    QVERIFY(windows.properties.existing());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
