/*
 * Opens the help windows through the main window's menu actions and the splash window's banner
 * through its drop handler, then checks their text, geometry, modality and lifetime. init() gives
 * a test a fresh scripted desktop with a main window built on it; cleanup() takes both down in
 * reverse order and clears away closed windows. Windows are looked up by name after the action
 * that should show them, so a test sees what really appeared. The drop tests call
 * picture_dropped() directly with a source widget and a tag, without simulating a drag.
 */
#include "shell/banner_window.h"
#include "shell/notes_window.h"
#include "shell/splash_window.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_windows.h"
#include "ui/drag_image.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

using namespace vrk;
using vrk::testing::drop_discarded_windows;
using vrk::testing::ScriptedDesktop;
using vrk::testing::shown_window;

namespace {

// Every label shows its whole text: no word wider than the label, no line below its bottom.
void verify_labels_fit(const QWidget& window)
{
    // findChildren() searches the whole tree, so labels nested in other widgets are measured too.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const QRect room = label->contentsRect();
        // A wrapping label is asked how tall its text gets at the width it has, and its width
        // counts as 0; another label is held to its size hint in both directions.
        const QSize needed =
            label->wordWrap() ? QSize(0, label->heightForWidth(room.width())) : label->sizeHint();
        // On failure QVERIFY2 returns from this helper alone: the test is marked as failed, but
        // the caller carries on with its next line.
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(label->text()));
    }
}

} // namespace

class TestExtras : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void help_windows_data();
    void help_windows();
    void about_text();
    void notes_text_line_for_line();
    void notes_text_shows_whole();
    void notes_drop_data();
    void notes_drop();
    void hidden_pictures();
    void splash_drop_data();
    void splash_drop();
    void banner_leaves_the_main_window_usable();

private:
    QDialog* open_help_window(const QString& name);

    // The main window is constructed with a reference to the desktop. Declared first, the desktop
    // is destroyed last, even if cleanup() has not run.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_main;
};

void TestExtras::init()
{
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_main = std::make_unique<MainWindow>(*m_desktop);
    m_main->show();
}

void TestExtras::cleanup()
{
    // The window goes first, while the desktop it was given still exists.
    m_main.reset();
    m_desktop.reset();
    drop_discarded_windows();
}

// Form6 selects the About action and any other name the Notes action. trigger() runs the handler
// at once, so the window must be up when it returns. The result is null if no window of that name
// is shown or if it is not a QDialog, so callers check it.
QDialog* TestExtras::open_help_window(const QString& name)
{
    if (name == QLatin1String("Form6"))
        m_main->findChild<QAction*>(QStringLiteral("mnuabout"))->trigger();
    else
        m_main->findChild<QAction*>(QStringLiteral("mnunotes"))->trigger();
    return qobject_cast<QDialog*>(shown_window(name));
}

void TestExtras::help_windows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("by_return");
    // Both windows are paired with both ways of closing, which makes four rows such as "Notes,
    // close box".
    for (bool by_return : {true, false}) {
        const char* how = by_return ? "return" : "close box";
        QTest::addRow("About, %s", how)
            << QStringLiteral("Form6") << QStringLiteral("About the VRK tournament editor")
            << QSize(527, 348) << by_return;
        QTest::addRow("Notes, %s", how)
            << QStringLiteral("Form7") << QStringLiteral("Notes") << QSize(522, 377) << by_return;
    }
}

void TestExtras::help_windows()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(bool, by_return);

    // A QPointer turns null when its object is destroyed, which is how the end of the window is
    // observed below.
    QPointer<QDialog> window = open_help_window(name);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->size(), size);
    QCOMPARE(window->parentWidget(), m_main.get());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    // The hint combines the minimise and the maximise bit, so the negated test requires both to be
    // absent.
    QVERIFY(!(window->windowFlags() & Qt::WindowMinMaxButtonsHint));
    verify_labels_fit(*window);
    auto* text = window->findChild<QTextEdit*>(QStringLiteral("Text1"));
    QVERIFY(text && text->isReadOnly());
    // The text has to open at its top and not scrolled to wherever filling it left the cursor.
    QCOMPARE(text->verticalScrollBar()->value(), 0);

    if (by_return) {
        auto* back = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        QCOMPARE(back->text(), QStringLiteral("return"));
        QTest::mouseClick(back, Qt::LeftButton);
    } else {
        window->close();
    }
    // The pointer clears on destruction, not on hiding, so pending deletions have to be carried
    // out before the check.
    drop_discarded_windows();
    QVERIFY(window.isNull());
    QVERIFY(!QApplication::activeModalWidget());

    // Each opening builds the window afresh.
    QPointer<QDialog> again = open_help_window(name);
    QVERIFY(again);
}

void TestExtras::about_text()
{
    QDialog* about = open_help_window(QStringLiteral("Form6"));
    QVERIFY(about);
    const QString text = about->findChild<QTextEdit*>(QStringLiteral("Text1"))->toPlainText();
    QVERIFY(text.contains(QStringLiteral("beta version")));
    // One search string spans the heading and its three items, so their order and the line breaks
    // between them are checked too.
    QVERIFY(text.contains(QStringLiteral("Limitations to this version:\n- No documentation\n"
                                         "- No sample .tor and .plr files\n"
                                         "- No extra player faces\n")));
    QVERIFY(text.contains(QStringLiteral("Thanks")));
}

void TestExtras::notes_text_line_for_line()
{
    // Spelling and blanks as the notes have always had them.
    const QStringList expected = {
        QStringLiteral("Some notes on what to do and what not to do wirh the tournament editor."),
        QString(),
        QStringLiteral("You can:"),
        QStringLiteral("Make tournaments (Duh!)"),
        QString(),
        QStringLiteral("You cannot:"),
        QStringLiteral("Make tournament for vrk II (Duh,DUH!)"),
        QString(),
        QStringLiteral("You must:"),
        QStringLiteral("- Place the tournament editor's .exe  in your VRK directory."),
        QStringLiteral("- Place the Tournament compiler there two (ENTIRELY)"),
        QStringLiteral(
            "- Place all the files that you wish to use with the tournament editor (.pcx "),
        QStringLiteral(".bk) files in the same directory as the .trn will be running."),
        QStringLiteral(
            "- For some reason I cannot get the RANDOM option to work on MY computer I still "
            "included it but I am not sure...."),
        QString(),
        QStringLiteral("These are not limitations to my tournament editor but to the tournament "),
        QStringLiteral("compiler of VRK "),
        QString(),
    };
    QDialog* notes = open_help_window(QStringLiteral("Form7"));
    QVERIFY(notes);
    const QString text = notes->findChild<QTextEdit*>(QStringLiteral("Text1"))->toPlainText();
    QVERIFY(text.endsWith(u'\n'));
    // Text that ends in a line break splits into one more piece than it has lines, the last one
    // empty. Here that is 20 pieces for 19 lines: the 18 in the expected list and the signature.
    QStringList lines = text.split(u'\n');
    lines.removeLast(); // after the last line break
    QCOMPARE(lines.size(), 19);
    // The signature has to be there, but its wording is left open; taking it off leaves just the
    // lines to compare.
    QVERIFY(!lines.takeLast().trimmed().isEmpty()); // the signature
    QCOMPARE(lines, expected);
}

void TestExtras::notes_text_shows_whole()
{
    auto* notes = qobject_cast<NotesWindow*>(open_help_window(QStringLiteral("Form7")));
    QVERIFY(notes);
    // Scroll ranges follow from the laid-out size, so the window has to be on the screen before
    // they are read.
    QVERIFY(QTest::qWaitForWindowExposed(notes));
    QTextEdit* text = notes->text();
    // No scroll bars, so nothing may lie below the field's bottom.
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->verticalScrollBar()->maximum(), 0);
    QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
}

// Opening takes both the right source and the exact tag. The first row meets both conditions, and
// each of the other four changes a single one of them.
void TestExtras::notes_drop_data()
{
    QTest::addColumn<bool>("from_icon");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("opens");
    QTest::newRow("icon, vrk") << true << QStringLiteral("vrk") << true;
    QTest::newRow("the spot itself") << false << QStringLiteral("vrk") << false;
    QTest::newRow("icon, other case") << true << QStringLiteral("VRK") << false;
    QTest::newRow("icon, trailing blank") << true << QStringLiteral("vrk ") << false;
    QTest::newRow("icon, no tag") << true << QString() << false;
}

void TestExtras::notes_drop()
{
    QFETCH(bool, from_icon);
    QFETCH(QString, tag);
    QFETCH(bool, opens);
    auto* notes = qobject_cast<NotesWindow*>(open_help_window(QStringLiteral("Form7")));
    QVERIFY(notes);
    QCOMPARE(notes->icon()->tag(), QStringLiteral("vrk"));
    QCOMPARE(notes->drop_spot()->tag(), QStringLiteral("vrk"));
    QVERIFY(notes->drop_spot()->acceptDrops());
    QVERIFY(notes->drop_spot()->pixmap().isNull());
    QCOMPARE(notes->drop_spot()->geometry(), QRect(440, 295, 81, 76));

    // The cast makes the conditional yield a plain QWidget pointer, whichever of the two widgets
    // is the source.
    notes->picture_dropped(from_icon ? static_cast<QWidget*>(notes->icon()) : notes->drop_spot(),
                           tag);
    QWidget* pictures = shown_window(QStringLiteral("Form9"));
    // One comparison covers both outcomes; rows that must open nothing end at the return below.
    QCOMPARE(pictures != nullptr, opens);
    if (!pictures)
        return;
    QCOMPARE(pictures->parentWidget(), notes);
    QVERIFY(pictures->isModal());
    // Two modal windows are open now, and the newer one has to be the one that takes input.
    QCOMPARE(QApplication::activeModalWidget(), pictures);

    // Closed through its frame, it goes and the notes window takes input again.
    QPointer<QWidget> gone = pictures;
    pictures->close();
    drop_discarded_windows();
    QVERIFY(gone.isNull());
    QCOMPARE(QApplication::activeModalWidget(), notes);
}

void TestExtras::hidden_pictures()
{
    auto* notes = qobject_cast<NotesWindow*>(open_help_window(QStringLiteral("Form7")));
    QVERIFY(notes);
    notes->picture_dropped(notes->icon(), QStringLiteral("vrk"));
    QWidget* pictures = shown_window(QStringLiteral("Form9"));
    QVERIFY(pictures);
    QVERIFY(!pictures->windowTitle().isEmpty());
    QCOMPARE(pictures->size(), QSize(451, 296));
    QVERIFY(!(pictures->windowFlags() & Qt::WindowMinMaxButtonsHint));
    verify_labels_fit(*pictures);

    // Top left corners of Image1 to Image4, row by row; Image3, for example, is looked up as
    // places[2] and belongs at 55, 185.
    const QPoint places[] = {{55, 50}, {265, 50}, {55, 185}, {265, 185}};
    for (int number = 1; number <= 4; ++number) {
        auto* image = pictures->findChild<QLabel*>(QStringLiteral("Image%1").arg(number));
        QVERIFY(image);
        const QSize size = image->pixmap().size();
        // The pictures differ slightly in size, so a range is allowed here. The label must then
        // match its own picture's size exactly, which rules out a cropped picture or spare room
        // around it.
        QVERIFY2(size.width() >= 116 && size.width() <= 136 && size.height() >= 89 &&
                     size.height() <= 92,
                 qPrintable(QStringLiteral("picture %1 is %2 x %3")
                                .arg(number)
                                .arg(size.width())
                                .arg(size.height())));
        QCOMPARE(image->geometry(), QRect(places[number - 1], size));
        QVERIFY(!image->accessibleName().isEmpty());
    }
}

// No tag column here: the splash is handed an empty tag in both rows, and the source alone
// decides.
void TestExtras::splash_drop_data()
{
    QTest::addColumn<bool>("from_icon");
    QTest::addColumn<bool>("opens");
    QTest::newRow("icon") << true << true;
    QTest::newRow("the spot itself") << false << false;
}

void TestExtras::splash_drop()
{
    QFETCH(bool, from_icon);
    QFETCH(bool, opens);
    // The splash lives on the stack and is the banner's parent, so the banner is destroyed with it
    // when the test returns.
    SplashWindow splash;
    splash.show();
    splash.picture_dropped(from_icon ? static_cast<QWidget*>(splash.icon()) : splash.drop_spot(),
                           QString());
    QWidget* banner = shown_window(QStringLiteral("Form10"));
    QCOMPARE(banner != nullptr, opens);
    if (!banner)
        return;
    QCOMPARE(banner->parentWidget(), &splash);
    QCOMPARE(banner->windowTitle(), QStringLiteral("Easter EGG"));
    QVERIFY(banner->windowFlags() & Qt::FramelessWindowHint);
    // The offset counts from the corner of the splash's own screen. On a screen that starts at
    // 1920, 0 the banner would belong at 2079, 0.
    QCOMPARE(banner->pos(), splash.screen()->geometry().topLeft() + QPoint(159, 0));
    auto* image = banner->findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image);
    const QImage picture = image->pixmap().toImage();
    QCOMPARE(picture.size(), QSize(619, 73));
    QVERIFY(picture.isGrayscale());
    QCOMPARE(image->geometry(), QRect(0, 0, 619, 73));
    QCOMPARE(banner->size(), picture.size());
}

void TestExtras::banner_leaves_the_main_window_usable()
{
    // The banner has no control to close it; once the splash hands over, the main window must
    // still take input.
    m_main.reset();
    SplashWindow splash;
    // Plays the part of the program's start code and builds the main window when the splash asks
    // for it. The desktop from init() is still alive and is used again.
    connect(&splash, &SplashWindow::hand_over_requested, this, [this] {
        m_main = std::make_unique<MainWindow>(*m_desktop);
        m_main->show();
    });
    splash.show();
    splash.picture_dropped(splash.icon(), QString());
    QWidget* banner = shown_window(QStringLiteral("Form10"));
    QVERIFY(banner);
    // The main window is checked right after this call, so the handover has to happen inside
    // dismiss() and not in a later event.
    splash.dismiss();
    QVERIFY(m_main);
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // It stays until the program ends.
    QVERIFY(banner->isVisible());

    m_main->document().replace_pilots({QStringLiteral("/pilots/one.plr")});
    auto* list = m_main->findChild<vrk::PilotListView*>(QStringLiteral("List1"));
    list->select_row(0);
    QCOMPARE(m_main->selected_pilot(), 0);
    // A click as the window system delivers it, which a modal window would block.
    auto* remove = m_main->findChild<QPushButton*>(QStringLiteral("Command2"));
    // This overload takes a QWindow and a position in window coordinates, hence the mapping from
    // the button's own centre.
    QTest::mouseClick(m_main->windowHandle(), Qt::LeftButton, {},
                      remove->mapTo(m_main.get(), remove->rect().center()));
    QCOMPARE(m_main->document().pilot_entries(), QStringList());
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestExtras)
#include "test_extras.moc"
