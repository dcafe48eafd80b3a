// The windows on a small screen at 200 % (QT_SCALE_FACTOR=2 on a server of its own, 1024 x 600:
// 512 x 300 to the program): every push button can be reached, scrolling where need be, and
// works.
#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_windows.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace vrk;
using vrk::testing::ScriptedDesktop;

namespace {

// The names of the controls Tab reaches in `window`, in Tab's order.
QStringList tab_chain(QWidget& window)
{
    QStringList names;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            names << widget->objectName() + u'/' + widget->accessibleName();
    }
    return names;
}

// The button that leaves each window: clicked after all the others.
QString leaving_button(const QWidget& window)
{
    const QString name = window.objectName();
    if (name == u"Form1")
        return QStringLiteral("Command5"); // minimises
    if (name == u"Form2")
        return QStringLiteral("cmdreturn");
    if (name == u"Form4")
        return QStringLiteral("Command2");
    // The properties' "Save and Return"; the secret options' "Save and return", the about and
    // notes windows' "return".
    return name == u"Form5" ? QStringLiteral("Command3") : QStringLiteral("Command1");
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void screen_is_small();
    void every_button_is_reachable_and_works();
    void layout_and_tab_order_are_kept();

private:
    // Checks that `button` can be scrolled to, then shows whole on the screen and in its window,
    // and clicks it.
    void reach_and_click(QPushButton& button);
    // Reaches and clicks every push button of `window`, its leaving one last; a window a
    // button opens is tried the same way before the next button.
    void try_every_button(QWidget& window);

    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_tried;
};

void TestSmallScreen::init()
{
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSmallScreen::cleanup()
{
    m_window.reset();
    vrk::testing::drop_discarded_windows();
    m_desktop.reset();
}

void TestSmallScreen::screen_is_small()
{
    // Otherwise this test tries nothing.
    const QRect available = m_window->screen()->availableGeometry();
    QVERIFY2(available.width() < 576 && available.height() < 345,
             qPrintable(QStringLiteral("%1 x %2").arg(available.width()).arg(available.height())));
}

void TestSmallScreen::reach_and_click(QPushButton& button)
{
    QWidget& window = *button.window();
    const QString name = window.objectName() + u'/' + button.objectName();
    m_tried << name;
    const QWidget* view = &window;
    if (auto* area = window.findChild<QScrollArea*>(QStringLiteral("fitScrollArea"))) {
        area->ensureWidgetVisible(&button);
        view = area->viewport();
    }
    // The whole button shows on the screen, or as much of it as the window shows at once.
    const QRect on_screen(button.mapToGlobal(QPoint()), button.size());
    const QRect shown = on_screen & QRect(view->mapToGlobal(QPoint()), view->size()) &
                        window.screen()->availableGeometry();
    const QSize needed = button.size().boundedTo(view->size());
    QVERIFY2(shown.width() >= needed.width() && shown.height() >= needed.height(),
             qPrintable(name));
    // Nothing lies over it there.
    QVERIFY2(window.childAt(window.mapFromGlobal(shown.center())) == &button, qPrintable(name));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY2(clicked.size() == 1, qPrintable(name));
}

void TestSmallScreen::try_every_button(QWidget& window)
{
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(window.screen()->availableGeometry().contains(window.frameGeometry()),
             qPrintable(window.objectName()));
    QPushButton* last = nullptr;
    const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->window() != &window || !button->isVisibleTo(&window))
            continue;
        if (button->objectName() == leaving_button(window)) {
            last = button;
            continue;
        }
        reach_and_click(*button);
        if (QTest::currentTestFailed())
            return;
        QWidget* opened = QApplication::activeModalWidget();
        if (opened && opened != &window && opened->isVisible()) {
            try_every_button(*opened);
            QTRY_VERIFY(!opened->isVisible());
        }
    }
    QVERIFY2(last, qPrintable(window.objectName()));
    reach_and_click(*last);
}

void TestSmallScreen::every_button_is_reachable_and_works()
{
    try_every_button(*m_window);
    QTRY_VERIFY(m_window->isMinimized());
    m_window->showNormal();
    m_window->show_properties();
    auto* properties = m_window->windows().properties.existing();
    QVERIFY(properties);
    try_every_button(*properties);
    QTRY_VERIFY(!properties->isVisible());
    for (const char* open : {"mnuabout", "mnunotes"}) {
        m_window->findChild<QAction*>(QString::fromLatin1(open))->trigger();
        QPointer<QWidget> help = QApplication::activeModalWidget();
        QVERIFY(help && help != m_window.get());
        try_every_button(*help);
        QTRY_VERIFY(!help || !help->isVisible());
    }

    // Every window was tried, and its buttons did what they do: dialogs asked, windows left.
    for (const char* expected :
         {"Form1/Command4", "Form1/Command2", "Form1/Command1", "Form1/Command5", "Form2/cmdsecret",
          "Form3/Command1", "Form2/cmdphoto", "Form4/Command1", "Form4/Command2", "Form2/cmdsave",
          "Form2/cmdload", "Form2/cmdreturn", "Form5/Command1", "Form5/Command2", "Form5/Command3",
          "Form6/Command1", "Form7/Command1"})
        QVERIFY2(m_tried.contains(QString::fromLatin1(expected)), expected);
    // Add pilot, Save, Load, both Browse buttons and the photo's Browse each showed a dialog.
    QCOMPARE(m_desktop->unscripted_dialogs, 6);
}

void TestSmallScreen::layout_and_tab_order_are_kept()
{
    // Windows of the same kinds that were never shown, and so never made to fit.
    QWidget owner;
    DataWindows unfitted(&owner, *m_desktop);
    m_window->open_pilot_editor();
    PilotEditor& editor = *m_window->windows().pilot_editor.existing();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    m_window->show_properties();
    TournamentPropertiesDialog& properties = *m_window->windows().properties.existing();
    QVERIFY(QTest::qWaitForWindowExposed(&properties));

    const std::pair<QWidget*, QWidget*> pairs[] = {{&editor, &unfitted.pilot_editor.get()},
                                                   {&properties, &unfitted.properties.get()}};
    for (const auto& [fitted, plain] : pairs) {
        QVERIFY2(fitted->findChild<QScrollArea*>(QStringLiteral("fitScrollArea")),
                 qPrintable(fitted->objectName()));
        QCOMPARE(tab_chain(*fitted), tab_chain(*plain));
        // Every control where it was, on the page the window scrolls.
        for (QPushButton* button : plain->findChildren<QPushButton*>()) {
            auto* twin = fitted->findChild<QPushButton*>(button->objectName());
            QVERIFY(twin);
            QCOMPARE(twin->mapTo(twin->window()->findChild<QWidget*>(QStringLiteral("fitPage")),
                                 QPoint()),
                     button->mapTo(plain, QPoint()));
        }
    }
    properties.accept();
    editor.return_without_saving();
}

QTEST_MAIN(TestSmallScreen)
#include "test_small_screen.moc"
