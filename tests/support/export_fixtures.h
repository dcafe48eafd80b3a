// Pilots and tournaments shared by the export tests.
#pragma once

#include "files/pilot_record.h"
#include "files/tournament_project.h"
#include "support/test_files.h"
#include "support/written_bytes.h"

#include <QByteArray>
#include <QString>

namespace vrk::testing {

// The third pilot of the worked example in the compiler's documentation of the format.
inline PilotRecord ace_pilot()
{
    // Only the fields named here are set; the others keep PilotRecord's defaults, as in the pilots
    // below.
    PilotRecord ace;
    ace.name = QStringLiteral("Ace");
    ace.robot = QStringLiteral("Mirrex");
    ace.quote = QStringLiteral("Watch out");
    ace.secret = 1;
    // The required_ items set here come in pairs, a numeric switch ending in _on and a text value;
    // plain_pilot fills such values but sets no switch.
    ace.required_enemy_on = 1;
    ace.required_enemy = QStringLiteral("1");
    ace.required_fighter_on = 1;
    ace.required_fighter = QStringLiteral("Tempryx");
    ace.enhancement[0][0] = 1;
    ace.enhancement[2][2] = 1;
    ace.photo_filename = QStringLiteral("face2.pcx");
    ace.sex = QStringLiteral("Female");
    return ace;
}

// No check item set, though the value items behind them hold something.
inline PilotRecord plain_pilot()
{
    PilotRecord pilot;
    pilot.name = QStringLiteral("ace of Spades");
    pilot.robot = QStringLiteral("Bladix");
    pilot.quote = QStringLiteral("hi there");
    // Wins, losses and ap_throw are text, so the leading zeros of 007 and the last zero of 1.50
    // stay as written.
    pilot.wins = QStringLiteral("007");
    pilot.losses = QStringLiteral("1.50");
    pilot.ap_throw = QStringLiteral("-400");
    pilot.forget = 0;
    pilot.required_fighter = QStringLiteral("Zenora");
    pilot.required_vitality = QStringLiteral("60");
    pilot.photo_filename = QStringLiteral("face1.pcx");
    pilot.photo_number = QStringLiteral("5");
    pilot.sex = QStringLiteral("Male");
    return pilot;
}

// Every check item set.
inline PilotRecord full_pilot()
{
    PilotRecord pilot;
    pilot.name = QStringLiteral("Full House");
    pilot.robot = QStringLiteral("Zenora");
    pilot.quote = QStringLiteral("all in");
    pilot.forget = 150;
    pilot.required_enemy = QStringLiteral("3");
    pilot.required_max_rank = QStringLiteral("2");
    pilot.required_vitality = QStringLiteral("50");
    pilot.required_accuracy = QStringLiteral("75");
    pilot.required_average_damage = QStringLiteral("20");
    pilot.required_difficulty = QStringLiteral("4");
    pilot.required_fighter = QStringLiteral("Zenora");
    // Items are numbered up to and including count. Of those from first_secret on, the ones of
    // kind Flag become 1 through the reference number_item gives; the value items among them keep
    // the texts set above.
    for (int item = pilot_items::first_secret; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Flag)
            number_item(pilot, item) = 1;
    }
    pilot.photo_filename = QStringLiteral("f.pcx");
    pilot.sex = QStringLiteral("female");
    return pilot;
}

// Properties in mixed case, pages with a gap and one of blanks only, odd description settings.
inline TournamentProperties custom_properties()
{
    TournamentProperties p;
    p.tournament_pic = QStringLiteral("Face.PCX");
    p.tournament_end = QStringLiteral("Final.bk");
    p.registration_fee = QStringLiteral("100 Gold");
    p.assumed_initial_value = QStringLiteral("5e3");
    p.winnings_multiplier = QStringLiteral("x2");
    p.tournament_name = QStringLiteral("The Iron Cup");
    p.description_width = QStringLiteral("Wide");
    p.description_vmove = QStringLiteral("up");
    p.description_size = QStringLiteral("big");
    p.description_color = QStringLiteral("red");
    // Holds a comma, an empty line between CRLF breaks, two letters outside ASCII and no break at
    // the end.
    p.description = QStringLiteral("First paragraph, with comma.\r\n\r\nSecond: \u00dcmlaut and "
                                   "\u00df\r\nlast line");
    // Pages 2 and 4 are not set, so page 3 follows a gap; page 5 is three spaces, not empty.
    p.all_page_1 = QStringLiteral("Page one");
    p.all_page_3 = QStringLiteral("third Page");
    p.all_page_5 = QStringLiteral("   ");
    return p;
}

// A default pilot file in which line `item` holds `raw` instead.
inline QByteArray pilot_bytes_with(const QList<std::pair<int, QByteArray>>& replaced)
{
    QByteArray bytes = pilot_bytes(PilotRecord{});
    // Each replacement works on the result of the one before; an empty list gives the default file
    // unchanged.
    for (const auto& [item, raw] : replaced)
        bytes = with_line(bytes, item, raw);
    return bytes;
}

// VRK_EXPORT_DATA has to be defined by the build as a string literal, since it is joined to the
// slash at compile time.
inline QString golden_path(const QString& name)
{
    return QStringLiteral(VRK_EXPORT_DATA "/") + name;
}

} // namespace vrk::testing
