#pragma once

#include "files/pilot_record.h"
#include "files/result.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace vrk {

// A pilot file's 92 items as the file holds them, kept in one block of memory: the items'
// bytes (Windows-1252, without quotes) one after the other, behind the offset of each. A
// tournament of 32767 pilots keeps every one of them in memory this way.
class PackedPilot {
public:
    PackedPilot() = default;
    // The items `items` read (all 92 of them).
    static PackedPilot from(const PilotItems& items);

    bool is_null() const { return m_packed.isEmpty(); }
    // Item `item` (1..92) as the file holds it.
    QByteArrayView bytes(int item) const;
    QString text(int item) const;
    // The same pilot with item `item` holding `bytes`.
    PackedPilot with(int item, QByteArrayView bytes) const;
    qsizetype memory() const { return m_packed.capacity(); }

    friend bool operator==(const PackedPilot&, const PackedPilot&) = default;

private:
    static constexpr qsizetype header_bytes = qsizetype(sizeof(quint32)) * (pilot_items::count + 1);
    quint32 offset(int index) const;

    QByteArray m_packed;
};

// A whole pilot file and where each of its items stands in it, for changing single items.
struct PilotFileBytes {
    struct Span {
        qsizetype start = 0; // of the item's characters, a quote included
        qsizetype end = 0;   // past them
    };
    QByteArray bytes;
    std::array<Span, pilot_items::count> items{};
};
Result<PilotFileBytes> read_pilot_file_bytes(const QString& path);

// Item `item` written as the pilot file writer writes it, without the line end: a text as it
// stands, a number with its sign position and a trailing blank.
QByteArray item_bytes_written(int item, const QString& value);
// Item `item` as a reader finds it once `value` has been written.
QByteArray item_bytes_read(int item, const QString& value);

// `file` with item `item` holding `value` and nothing else changed: an item alone on its line
// gets the line the writer would give it, one sharing a line with others only its characters.
QByteArray with_item(const PilotFileBytes& file, int item, const QString& value);

// What an edited value becomes in the window that shows its item, as that window's box judges
// it while typed (upper bounds, lower ones where enforced); nothing when it stands as typed.
std::optional<QString> cell_rule_replacement(int item, QStringView text);

// The value to store for item `item` when `typed` is entered, or why it cannot be stored (in
// words that follow the field's name: "takes 0 or 1", "contains a comma").
Result<QString> stored_value(int item, const QString& typed);

// Forget's value as the pilot editor shows it ("0.03" for 3 hundredths), in the user's locale.
QString forget_shown(QByteArrayView file_value);

} // namespace vrk
