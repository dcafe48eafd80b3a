// Every data window laid out as its tables say: each control inside its frame, each frame inside
// its window, no control over another, the fields in the tables' order, and the fixed places of
// the windows as they have always been.
#include "files/pilot_record.h"
#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "pilot_rules/pilot_fields.h"
#include "shell/data_windows.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_windows.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vrk;
using vrk::testing::ScriptedDesktop;

namespace {

QWidget* data_window(DataWindows& windows, const QString& name)
{
    if (name == u"Form2")
        return &windows.pilot_editor.get();
    if (name == u"Form3")
        return &windows.secret_options.get();
    if (name == u"Form4")
        return &windows.photo.get();
    return &windows.properties.get();
}

// The controls a user sees in `window`: its own widgets, not the parts inside a drop-down list.
QList<QWidget*> shown_controls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() == window && w->isVisibleTo(window) &&
            !w->parentWidget()->inherits("QComboBox"))
            controls.append(w);
    }
    return controls;
}

QString described(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), w->property("text").toString());
}

QGroupBox* group_titled(QWidget* window, const QString& title)
{
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (group->title() == title)
            return group;
    }
    return nullptr;
}

// The label whose buddy is `field`, or null.
QLabel* label_of(QWidget* field)
{
    for (QLabel* label : field->parentWidget()->findChildren<QLabel*>()) {
        if (label->buddy() == field)
            return label;
    }
    return nullptr;
}

// The control that holds `item` in `window`, found by the name the table gives it.
QWidget* control_of(QWidget* window, int item)
{
    return window->findChild<QWidget*>(pilot_field(item).control);
}

} // namespace

class TestWindowLayouts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controls_stay_inside_and_apart_data();
    void controls_stay_inside_and_apart();
    void fixed_places_data();
    void fixed_places();
    void pilot_groups_follow_the_table_data();
    void pilot_groups_follow_the_table();
    void tournament_fields_at_their_places();

private:
    QWidget* show(const QString& name);

    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestWindowLayouts::init()
{
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
}

void TestWindowLayouts::cleanup()
{
    m_window.reset();
    m_desktop.reset();
    vrk::testing::drop_discarded_windows();
}

QWidget* TestWindowLayouts::show(const QString& name)
{
    QWidget* window = data_window(m_window->windows(), name);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

void TestWindowLayouts::controls_stay_inside_and_apart_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Player add/edit") << "Form2";
    QTest::newRow("Secret options") << "Form3";
    QTest::newRow("Pilot Photo editor") << "Form4";
    QTest::newRow("Tournament Properties") << "Form5";
}

// Each control lies within its frame and each frame within its window; no two controls of one
// frame cover each other.
void TestWindowLayouts::controls_stay_inside_and_apart()
{
    QFETCH(QString, window);
    QWidget* shown = show(window);
    QVERIFY(shown);
    const QList<QWidget*> controls = shown_controls(shown);
    QVERIFY(controls.size() > 5);
    for (QWidget* w : controls) {
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(described(w)));
        for (QWidget* other : controls) {
            if (other != w && other->parentWidget() == w->parentWidget())
                QVERIFY2(!other->geometry().intersects(w->geometry()),
                         qPrintable(described(w) + QStringLiteral(" / ") + described(other)));
        }
    }
}

void TestWindowLayouts::fixed_places_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<QRect>>("places");

    QTest::newRow("Player add/edit")
        << "Form2" << QSize(665, 578)
        << QStringList{"Personal",    "Robot Enhancement", "Attitudes",
                       "Robot specs", "Appreciations",     "Money",
                       "Misc."}
        << QList<QRect>{{10, 5, 226, 276},    {245, 5, 156, 276},  {410, 5, 241, 156},
                        {410, 170, 241, 176}, {10, 290, 256, 246}, {275, 290, 126, 56},
                        {275, 355, 231, 181}};
    QTest::newRow("Tournament Properties")
        << "Form5" << QSize(791, 508)
        << QStringList{"Tournament Properties", "Tournament Description"}
        << QList<QRect>{{15, 15, 451, 441}, {485, 15, 291, 441}};
}

void TestWindowLayouts::fixed_places()
{
    QFETCH(QString, window);
    QFETCH(QSize, size);
    QFETCH(QStringList, groups);
    QFETCH(QList<QRect>, places);
    QWidget* shown = show(window);
    QVERIFY(shown);
    // A menu bar at the top makes the window that much taller; the rest keeps its place.
    if (const QMenuBar* bar = shown->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        size.rheight() += bar->height();
    QCOMPARE(shown->size(), size);
    QCOMPARE(shown->minimumSize(), shown->maximumSize());
    for (int i = 0; i < groups.size(); ++i) {
        QGroupBox* group = group_titled(shown, groups[i]);
        QVERIFY2(group, qPrintable(groups[i]));
        QCOMPARE(group->geometry(), places[i]);
    }
}

void TestWindowLayouts::pilot_groups_follow_the_table_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<PilotGroup>("group");

    const auto row = [](const char* title, const char* window, PilotGroup group) {
        QTest::newRow(title) << QString::fromLatin1(window) << QString::fromUtf8(title) << group;
    };
    row("Personal", "Form2", PilotGroup::Personal);
    row("Attitudes", "Form2", PilotGroup::Attitudes);
    row("Robot specs", "Form2", PilotGroup::Specs);
    row("Appreciations", "Form2", PilotGroup::Appreciations);
    row("Money", "Form2", PilotGroup::Money);
    row("Misc.", "Form2", PilotGroup::Misc);
    row("Secret options", "Form3", PilotGroup::SecretOptions);
    row("Pilot's Photo", "Form4", PilotGroup::Photo);
}

// A group shows its table's rows top to bottom: the label, the field right of it, the range
// caption right of the field; a field joining a row stands right of that row's field. The rows
// of one block line their fields up in one column.
void TestWindowLayouts::pilot_groups_follow_the_table()
{
    QFETCH(QString, window);
    QFETCH(QString, title);
    QFETCH(PilotGroup, group);
    QWidget* shown = show(window);
    QVERIFY(shown);
    QGroupBox* box = group_titled(shown, title);
    QVERIFY(box);

    int row_y = -1;
    int row = -1;
    QWidget* row_field = nullptr;
    QMap<int, int> block_x; // the fields' column of each block
    const QList<int> items = pilot_group_items(group);
    QVERIFY(!items.isEmpty());
    for (const int item : items) {
        const PilotField& field = pilot_field(item);
        QWidget* control = control_of(shown, item);
        QVERIFY2(control, qPrintable(field.control));
        QCOMPARE(control->parentWidget(), box);
        // Forget's arrows stand right of the box that shows their value.
        QWidget* held = pilot_items::kind(item) == pilot_items::Kind::Hundredths
                            ? shown->findChild<QWidget*>(QStringLiteral("Text11"))
                            : control;
        QVERIFY(held);
        if (!held->isVisibleTo(shown))
            continue; // the photo number travels with the pilot, never shown
        if (field.joins_row) {
            QCOMPARE(field.row, row);
            QVERIFY(row_field);
            QCOMPARE(held->y(), row_y);
            QVERIFY2(held->x() > row_field->geometry().right(), qPrintable(field.label));
            if (auto* check = qobject_cast<QCheckBox*>(held); check && !label_of(held))
                QCOMPARE(check->text(), field.label);
        } else {
            QVERIFY2(field.row > row, qPrintable(field.label));
            row = field.row;
            QVERIFY2(held->y() > row_y, qPrintable(field.label));
            row_y = held->y();
            row_field = held;

            // The label: the field's buddy, or for a secret switch that of its value.
            const qsizetype at = items.indexOf(item);
            const int next = at + 1 < items.size() ? items[at + 1] : 0;
            QLabel* label = label_of(control);
            if (!label && next && pilot_field(next).joins_row)
                label = label_of(control_of(shown, next));
            QVERIFY2(label, qPrintable(field.label));
            QCOMPARE(label->text(), field.label);
            QCOMPARE(label->y(), held->y());
            QVERIFY2(label->geometry().right() < held->x(), qPrintable(field.label));
            if (field.group != PilotGroup::SecretOptions) {
                if (!block_x.contains(field.block))
                    block_x[field.block] = held->x();
                QCOMPARE(held->x(), block_x[field.block]);
            }
        }

        const QString caption = pilot_field_range_caption(item);
        if (caption.isEmpty())
            continue;
        bool beside = false;
        for (QLabel* other : box->findChildren<QLabel*>()) {
            if (other->text() == caption && other->y() == held->y())
                beside = other->x() > control->geometry().right();
        }
        QVERIFY2(beside, qPrintable(field.label + QStringLiteral(": ") + caption));
    }
}

// The properties dialog's fields stand where they always have, each with its label left of it.
void TestWindowLayouts::tournament_fields_at_their_places()
{
    QWidget* shown = show(QStringLiteral("Form5"));
    QVERIFY(shown);
    const QRect narrow(0, 0, 171, 21), wide(0, 0, 301, 26), setting(0, 0, 146, 21);
    const auto at = [](QRect size, int left, int top) { return size.translated(left, top); };
    const QList<std::pair<const char*, QRect>> places = {
        {"Text1", at(narrow, 125, 35)},   {"Text2", at(narrow, 125, 65)},
        {"Text3", at(narrow, 125, 95)},   {"Text4", at(narrow, 125, 125)},
        {"Text5", at(narrow, 125, 155)},  {"Text6", at(wide, 125, 185)},
        {"Text7", at(wide, 125, 215)},    {"Text8", at(wide, 125, 245)},
        {"Text9", at(wide, 125, 275)},    {"Text10", at(wide, 125, 305)},
        {"Text11", at(wide, 125, 335)},   {"Text12", at(wide, 125, 365)},
        {"Text13", at(setting, 75, 25)},  {"Text14", at(setting, 75, 50)},
        {"Text15", at(setting, 75, 75)},  {"Text16", at(setting, 75, 100)},
        {"Text18", at(wide, 125, 395)},   {"Text17", {10, 160, 271, 271}},
        {"Command1", {305, 35, 121, 21}}, {"Command2", {305, 65, 121, 21}},
        {"Command3", {20, 465, 756, 31}},
    };
    for (const auto& [name, place] : places) {
        QWidget* control = shown->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(control, name);
        QCOMPARE(control->geometry(), place);
        if (qobject_cast<QPushButton*>(control))
            continue;
        QLabel* label = label_of(control);
        QVERIFY2(label, name);
        QVERIFY2(label->geometry().right() < control->x() ||
                     label->geometry().bottom() < control->y(),
                 name);
    }
}

QTEST_MAIN(TestWindowLayouts)
#include "test_window_layouts.moc"
