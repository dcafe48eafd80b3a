#pragma once

// Shared by the pilot window tests: finding controls, typing, and pilot fixtures.

#include "files/pilot_record.h"
#include "pilot_editor/photo_dialog.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_editor/secret_options_dialog.h"
#include "pilot_rules/pilot_fields.h"
#include "shell/main_window.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_windows.h"
#include "support/written_bytes.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pilot_test {

using namespace vrk;
using vrk::testing::pilot_bytes;

template <class T> T* child(const QWidget* window, const QString& name)
{
    if (!window)
        qFatal("no window to look for %s in", qPrintable(name));
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("%s has no %s", qPrintable(window->objectName()), qPrintable(name));
    return found;
}

inline QLineEdit* box(const QWidget* window, const QString& name)
{
    return child<QLineEdit>(window, name);
}

// The push button showing `caption`, its mnemonic's "&" aside.
inline QPushButton* button(const QWidget* window, const QString& caption)
{
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (vrk::testing::shown_caption(b->text()) == caption)
            return b;
    }
    qFatal("%s has no button \"%s\"", qPrintable(window->objectName()), qPrintable(caption));
}

inline void click(const QWidget* window, const QString& caption)
{
    QTest::mouseClick(button(window, caption), Qt::LeftButton);
}

// Empties a box the way a user does (select all, Backspace) and types `keys`.
inline void retype(QLineEdit* field, const QString& keys)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, keys);
}

// Types one more than `upper` into the box of `field` in `window`, as a user does; true when the
// box then holds `upper`.
inline bool typing_past_gives(const QWidget* window, const PilotField& field, int upper)
{
    QLineEdit* ruled_box = box(window, field.control);
    retype(ruled_box, QString::number(upper + 1));
    return ruled_box->text() == QString::number(upper);
}

// Line `item` (1-based) of a pilot file, without its line end.
inline QByteArray item_line(const QByteArray& file, int item)
{
    return vrk::testing::split_crlf_lines(file).value(item - 1);
}

// A pilot with every field away from its default, every value within its bounds and storable.
inline PilotRecord full_pilot()
{
    PilotRecord p;
    p.robot = QStringLiteral("Nobody at all"); // not in the list
    p.quote = QStringLiteral("Gears grind slowly");
    p.name = QStringLiteral("Ann Other");
    p.wins = QStringLiteral("12");
    p.losses = QStringLiteral("3");
    p.arm_speed = QStringLiteral("9");
    p.arm_power = QStringLiteral("8.5");
    p.leg_speed = QStringLiteral("007");
    p.leg_power = QStringLiteral("-3");
    p.armor = QStringLiteral("5abc");
    p.stun_resistance = QStringLiteral("2");
    p.speed = QString();
    p.power = QStringLiteral("63");
    p.endurance = QStringLiteral("0");
    p.offense = QStringLiteral("200");
    p.defense = QStringLiteral("17");
    p.attitude_normal = QStringLiteral("150");
    p.attitude_hyper = QStringLiteral("0");
    p.attitude_jump = QStringLiteral("75");
    p.attitude_def = QStringLiteral("20");
    p.attitude_sniper = QStringLiteral("140");
    p.ap_throw = QStringLiteral("-400");
    p.ap_special = QStringLiteral("400");
    p.ap_jump = QStringLiteral("1 2");
    p.ap_low = QStringLiteral("x");
    p.ap_middle = QStringLiteral("-5");
    p.ap_high = QStringLiteral("12");
    p.jump_pref = QStringLiteral("-1");
    p.move_forward_pref = QStringLiteral("399");
    p.move_back_pref = QStringLiteral("5");
    p.money = QStringLiteral("1000000");
    p.learning = QStringLiteral("15");
    p.forget = 150;
    p.color_1 = QStringLiteral("16");
    p.color_2 = QStringLiteral("4");
    p.color_3 = QStringLiteral("8");
    p.winnings = QStringLiteral("500");
    p.required_enemy = QStringLiteral("3");
    p.required_max_rank = QStringLiteral("2");
    p.required_vitality = QStringLiteral("99");
    p.required_accuracy = QStringLiteral("0");
    p.required_average_damage = QStringLiteral("-5");
    p.required_difficulty = QStringLiteral("4");
    p.required_fighter = QStringLiteral("Someone new");
    p.secret = 1;
    p.required_enemy_on = 1;
    p.required_destroy = 1;
    p.required_vitality_on = 1;
    p.required_accuracy_on = 2; // the grayed state a file may hold
    p.required_fighter_on = 1;
    p.only_fight_once = 1;
    p.required_difficulty_on = 1;
    p.photo_filename = QStringLiteral("face.pcx");
    p.photo_number = QStringLiteral("7");
    p.sex = QStringLiteral("Robot");
    p.enhancement[0][0] = 1;
    p.enhancement[5][1] = 2;
    p.enhancement[10][2] = 1;
    p.no_movement = 1;
    return p;
}

} // namespace pilot_test
