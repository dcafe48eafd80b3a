/*
 * Keeps pilots compactly in memory and changes single items of a pilot file while leaving the
 * others as they stand. For an edit, stored_value() turns typed text into the value to store,
 * read_pilot_file_bytes() finds where each item stands, and with_item() puts the new characters
 * into a copy of the file's bytes. PackedPilot holds only the items' own bytes, and its with()
 * returns a changed copy. Items are numbered from 1, while the tables that hold them start at 0.
 */
#include "pilot_file_edit.h"

#include "files/item_file.h"
#include "files/text_codec.h"
#include "pilot_rules/field_rules.h"

#include <QBuffer>
#include <QLocale>
#include <QScopeGuard>

#include <cstring>

#include <unistd.h>

namespace vrk {

// The block opens with one offset more than there are items, counted from the start of the block:
// 93 of four bytes, so item 1 starts at 372. If it has 5 bytes and item 2 has 3, the offsets run
// 372, 377, 380.
PackedPilot PackedPilot::from(const PilotItems& items)
{
    Q_ASSERT(items.count() == pilot_items::count);
    qsizetype total = header_bytes;
    for (int item = 1; item <= pilot_items::count; ++item)
        total += items.item(item).bytes.size();
    PackedPilot packed;
    packed.m_packed.resize(total);
    char* const data = packed.m_packed.data();
    quint32 at = quint32(header_bytes);
    for (int item = 1; item <= pilot_items::count; ++item) {
        std::memcpy(data + sizeof(quint32) * (item - 1), &at, sizeof at);
        const QByteArrayView bytes = items.item(item).bytes;
        // An empty view may have a null pointer, which memcpy() must not get even for zero bytes.
        if (!bytes.isEmpty())
            std::memcpy(data + at, bytes.data(), size_t(bytes.size()));
        at += quint32(bytes.size());
    }
    // The extra offset marks the end of the last item, so bytes() can take any length as the next
    // offset minus the item's own.
    std::memcpy(data + sizeof(quint32) * pilot_items::count, &at, sizeof at);
    return packed;
}

quint32 PackedPilot::offset(int index) const
{
    quint32 value = 0;
    std::memcpy(&value, m_packed.constData() + sizeof(quint32) * index, sizeof value);
    return value;
}

// The view points into m_packed, so it must not be used after this pilot is changed or gone.
QByteArrayView PackedPilot::bytes(int item) const
{
    // A default-made pilot has no offsets to read.
    if (is_null())
        return {};
    const quint32 start = offset(item - 1);
    return QByteArrayView(m_packed.constData() + start, offset(item) - start);
}

QString PackedPilot::text(int item) const
{
    const QByteArrayView raw = bytes(item);
    // Most items are plain ASCII, which needs no decoder.
    for (const char c : raw) {
        // Plain char may be signed: without the cast, 0xE9 would be negative and pass for ASCII.
        if (static_cast<unsigned char>(c) >= 0x80)
            return Windows1252().decode(raw);
    }
    return QString::fromLatin1(raw);
}

PackedPilot PackedPilot::with(int item, QByteArrayView bytes) const
{
    Q_ASSERT(!is_null());
    const QByteArrayView old = this->bytes(item);
    const qsizetype growth = bytes.size() - old.size();
    PackedPilot changed;
    changed.m_packed.reserve(m_packed.size() + growth);
    // Everything before the item is copied as it is, the old offsets included; those behind the
    // item are corrected below.
    changed.m_packed.append(m_packed.constData(), old.data() - m_packed.constData());
    changed.m_packed.append(bytes.data(), bytes.size());
    changed.m_packed.append(old.data() + old.size(),
                            m_packed.constData() + m_packed.size() - (old.data() + old.size()));
    char* const data = changed.m_packed.data();
    // Index `item` is where the next item starts, the item's own start being one lower. If item 3
    // grows from 4 bytes to 6, offsets 3 to 92 rise by 2 and offset 2 stays.
    for (int index = item; index <= pilot_items::count; ++index) {
        // The growth is negative for a shorter value, so the sum is made in a signed type before
        // it is narrowed.
        const quint32 moved = quint32(qsizetype(offset(index)) + growth);
        std::memcpy(data + sizeof(quint32) * index, &moved, sizeof moved);
    }
    return changed;
}

Result<PilotFileBytes> read_pilot_file_bytes(const QString& path)
{
    const Result<OpenFile> opened = open_regular_file(path);
    if (!opened)
        return opened.status();
    const int descriptor = opened.value().descriptor;
    // Closes the descriptor on every way out, the failures below included.
    const auto closing = qScopeGuard([descriptor] { ::close(descriptor); });
    PilotFileBytes file;
    {
        ItemFileReader reader(descriptor, opened.value().size, file.bytes);
        for (int item = 1; item <= pilot_items::count; ++item) {
            ItemFileReader::ItemInPlace place;
            if (!reader.read_in_place(place)) {
                // The pilot reader words the failure as everywhere else.
                PilotItems items;
                const Status read = items.read(path);
                return read.ok() ? Status::failure(QStringLiteral("\"%1\" changed while it was "
                                                                  "read.")
                                                       .arg(printable_for_message(path)))
                                 : read;
            }
            // The place covers the characters between the quotes, so the span is widened by one on
            // each side: offset 10 and length 4 become 9 to 15.
            const qsizetype quote = place.quoted ? 1 : 0;
            file.items[size_t(item - 1)] = {place.offset - quote,
                                            place.offset + place.length + quote};
        }
    }
    // The reader stops after the last item it was asked for: the rest of the file follows.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        // A signal came before any byte was read: nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Status::failure(QStringLiteral("Cannot read \"%1\": %2.")
                                       .arg(printable_for_message(path),
                                            QString::fromLocal8Bit(std::strerror(errno))));
        if (got == 0)
            break;
        file.bytes.append(chunk, got);
    }
    return file;
}

QByteArray item_bytes_written(int item, const QString& value)
{
    if (pilot_items::kind(item) == pilot_items::Kind::Text)
        return Windows1252().encode(value);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ItemFileWriter writer(buffer);
    // toInt() gives 0 for anything but a whole number, so a typed "0.03" has to become "3" in
    // stored_value() first.
    writer.write_number(value.toInt());
    if (!writer.finish())
        return {};
    QByteArray line = buffer.data();
    line.chop(2); // CR LF
    return line;
}

QByteArray item_bytes_read(int item, const QString& value)
{
    // The blanks around a written number are not part of the item as read; a text loses its outer
    // blanks too.
    return item_bytes_written(item, value).trimmed();
}

QByteArray with_item(const PilotFileBytes& file, int item, const QString& value)
{
    const QByteArray& bytes = file.bytes;
    const PilotFileBytes::Span span = file.items[size_t(item - 1)];
    qsizetype line_start = span.start;
    while (line_start > 0 && bytes[line_start - 1] != '\n')
        --line_start;
    qsizetype line_end = span.end;
    while (line_end < bytes.size() && bytes[line_end] != '\r' && bytes[line_end] != '\n')
        ++line_end;
    // The item has its line to itself when the one before ends no later than the line starts and
    // the one after begins no earlier than it ends.
    const bool after_previous = item == 1 || file.items[size_t(item - 2)].end <= line_start;
    // The last item has no next one to compare with, so whatever follows it on its line has to be
    // blank.
    const bool before_next = item == pilot_items::count
                                 ? bytes.mid(span.end, line_end - span.end).trimmed().isEmpty()
                                 : file.items[size_t(item)].start >= line_end;
    const bool quoted = span.end > span.start && bytes[span.start] == '"';
    QByteArray written = item_bytes_written(item, value);
    // A text that stood in quotes keeps them; a number is written without.
    if (quoted && pilot_items::kind(item) == pilot_items::Kind::Text)
        written = '"' + written + '"';
    QByteArray changed = bytes;
    if (after_previous && before_next)
        return changed.replace(line_start, line_end - line_start, written);
    // Sharing a line, "3,4" with 7 for the first item becomes "7,4": the blanks the writer puts
    // around a number are dropped. Blanks inside a quoted text survive, as the quotes are already
    // around it.
    return changed.replace(span.start, span.end - span.start, written.trimmed());
}

std::optional<QString> cell_rule_replacement(int item, QStringView text)
{
    if (const std::optional<RangeRule> rule = editor_rule(item))
        return range_rule_replacement(text, *rule);
    if (const std::optional<int> bound = secret_rule_bound(item))
        return whole_number_rule_replacement(text, *bound, QLocale());
    return std::nullopt;
}

Result<QString> stored_value(int item, const QString& typed)
{
    switch (pilot_items::kind(item)) {
    case pilot_items::Kind::Text: {
        const QString value = cell_rule_replacement(item, typed).value_or(typed);
        if (Status storable = check_item_storable(value); !storable)
            return storable;
        return value;
    }
    case pilot_items::Kind::Flag: {
        const QString flag = typed.trimmed();
        if (flag != u"0" && flag != u"1")
            return Status::failure(QStringLiteral("takes 0 or 1"));
        return flag;
    }
    case pilot_items::Kind::Hundredths: {
        bool ok = false;
        double value = QLocale().toDouble(typed.trimmed(), &ok);
        // Text the user's own number format rejects gets a second reading with a decimal point.
        if (!ok)
            value = QLocale::c().toDouble(typed.trimmed(), &ok);
        if (!ok)
            return Status::failure(QStringLiteral("takes a number from 0 to 3"));
        // Forget's arrows cannot leave their range.
        return QString::number(qRound(std::clamp(value, 0.0, 3.0) * 100));
    }
    }
    return Status::failure(QStringLiteral("cannot be edited"));
}

QString forget_shown(QByteArrayView file_value)
{
    const ItemClass value = classify_item(file_value);
    // Other values are shown as the file holds them. The floor() test keeps out 2.5, which the
    // cast to int would show as 2.
    if (value.kind == ItemValue::Kind::Number && value.number >= 0 && value.number <= 300 &&
        value.number == std::floor(value.number))
        return forget_display(int(value.number), QLocale());
    return QString::fromLatin1(file_value);
}

} // namespace vrk
