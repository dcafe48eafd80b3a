#pragma once

#include "result.h"
#include "text_codec.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <span>

#include <sys/types.h>

namespace vrk {

// One value read from an item file: an empty item, a number, or a text.
class ItemValue {
public:
    enum class Kind { Empty, Number, Text };

    ItemValue() = default;
    static ItemValue from_number(double value);
    static ItemValue from_text(QString text);
    // Classifies the characters of an unquoted item the way item reading does.
    static ItemValue classify(const QString& unquoted_item);

    Kind kind() const { return m_kind; }
    bool is_empty() const { return m_kind == Kind::Empty; }
    bool is_number() const { return m_kind == Kind::Number; }
    bool is_text() const { return m_kind == Kind::Text; }
    // True only for a number item worth exactly `value`; an empty item is no number at all.
    bool is_number(double value) const { return is_number() && m_number == value; }

    // Empty converts to 0, a text to 0.
    double number() const { return m_number; }
    // A number in plain decimal form (007 gives 7, 1.50 gives 1.5, 1e3 gives 1000).
    QString text() const;

    friend bool operator==(const ItemValue&, const ItemValue&) = default;

private:
    Kind m_kind = Kind::Empty;
    double m_number = 0;
    QString m_text;
};

// Room for the plain decimal form of any double: 309 digits before the point of the largest,
// or "0." and 323 zeros before the digits of the smallest, with a sign.
inline constexpr qsizetype plain_decimal_room = 352;
// Writes the plain decimal form of `value` that ItemValue::text() gives (no exponent, the
// fewest digits that read back as the same double, "0" for -0) to `out`, which has room for
// plain_decimal_room characters, and returns the end. No locale is involved.
char* write_plain_decimal(double value, char* out);

// What ItemValue::classify() makes of an unquoted item, told from its bytes without making a
// value of them: the kind and, for a number, the number.
struct ItemClass {
    ItemValue::Kind kind = ItemValue::Kind::Empty;
    double number = 0;
    // A number whose bytes are already its plain decimal form (digits without leading zeros).
    bool plain = false;
};
// classify_item() of an item that is neither empty nor up to 15 digits alone.
ItemClass classify_other_item(QByteArrayView unquoted_bytes);
inline ItemClass classify_item(QByteArrayView unquoted_bytes)
{
    if (unquoted_bytes.isEmpty())
        return {};
    // Digits alone, as the program writes numbers (most items of a pilot file): taken here,
    // without the general rule.
    if (unquoted_bytes.size() <= 15) {
        // Unsigned: what other bytes make of it wraps harmlessly and is not used.
        quint64 value = 0;
        bool digits = true;
        for (char c : unquoted_bytes) {
            const unsigned digit = static_cast<unsigned char>(c) - unsigned('0');
            digits = digits && digit <= 9;
            value = value * 10 + digit;
        }
        if (digits) {
            const bool plain = unquoted_bytes.size() == 1 || unquoted_bytes.front() != '0';
            return {ItemValue::Kind::Number, double(value), plain};
        }
    }
    return classify_other_item(unquoted_bytes);
}

// Writes one item file from the start: text items, number items and blank lines, CR LF ends,
// Windows-1252 bytes.
class ItemFileWriter {
public:
    explicit ItemFileWriter(QIODevice& device);

    void write_text(QStringView text);
    void write_number(qint32 value);
    void write_blank_line();
    // Hands everything to the device; fails if the device refused any of it.
    Status finish();

private:
    void flush_if_large();

    QIODevice& m_device;
    QByteArray m_pending;
    Windows1252 m_codec;
    bool m_failed = false;
};

// Writes a whole file atomically: an existing file stays byte-identical unless every byte of
// the new one reached the disk (see file_replacement.h).
Status write_file_atomically(const QString& path,
                             const std::function<Status(QIODevice&)>& write_contents);

// Replaces several files together: nothing is replaced unless every new file reached the disk
// whole (only a failure of the final renames could leave some replaced and others not).
struct FileContents {
    QString path;
    QByteArray bytes;
};
Status write_files_atomically(const QList<FileContents>& files);

// Reads one item file forward: item reading (as text or as a value) and character reading.
// A failed read says what went wrong in words that fit after "item N (field): ": "the file
// ends", "the item is longer than ... bytes", "the file could not be read: ...". Once a read has
// failed, every later one fails the same way.
class ItemFileReader {
public:
    // An item longer than this is refused rather than buffered without bound.
    static constexpr qsizetype default_max_item_bytes = 1 << 20;

    explicit ItemFileReader(QIODevice& device, qsizetype max_item_bytes = default_max_item_bytes);
    // Reads an open regular file of `size` bytes (as fstat() gave it) by its descriptor into
    // `buffer`, whose memory is kept for the next file: a small file takes a single read. Every
    // byte read stays in the buffer, where read_in_place() leaves the items.
    ItemFileReader(int descriptor, qint64 size, QByteArray& buffer,
                   qsizetype max_item_bytes = default_max_item_bytes);
    // Reads a file whose bytes are all in `whole_file` already, as read_in_place() leaves them.
    explicit ItemFileReader(QByteArray& whole_file,
                            qsizetype max_item_bytes = default_max_item_bytes);
    // The buffer may be the reader's own.
    ItemFileReader(const ItemFileReader&) = delete;
    ItemFileReader& operator=(const ItemFileReader&) = delete;

    Result<QString> read_text();
    Result<ItemValue> read_value();
    Result<QString> read_chars(qint64 count);

    // Item reading without decoding: where the item's bytes stand in the buffer. Only for a
    // reader of a descriptor; the place stays valid while the buffer is not changed. False
    // when the read failed, for the reason failure() gives.
    struct ItemInPlace {
        qsizetype offset = 0;
        qsizetype length = 0;
        bool quoted = false;
    };
    bool read_in_place(ItemInPlace& item);
    // Reads up to `items.size()` items in place, one after the other; returns how many were
    // read, fewer when reading failed for the reason failure() gives.
    qsizetype read_in_place(std::span<ItemInPlace> items);
    Status failure() const { return failed(); }

    // True when reading failed because the file ended, which file kinds word on their own.
    bool ended() const { return m_failure == Failure::EndOfFile; }

private:
    enum class Failure { None, EndOfFile, ItemTooLong, DeviceError };
    Status failed() const;

    struct RawItem {
        QString text;
        bool quoted = false;
    };
    Result<RawItem> read_item();
    // Finds the next item and hands its bytes to `take` before reading on.
    template <class Take> Status find_item(const Take& take);
    // Makes at least `wanted` unread bytes available unless the device ends first.
    bool fill(qsizetype wanted) { return m_buffer.size() - m_pos >= wanted || refill(wanted); }
    bool refill(qsizetype wanted);
    void read_descriptor(qsizetype wanted);
    bool at_end(qsizetype offset) { return !fill(offset + 1); }
    // Offset from the read position of the first byte of one of `stop_classes`, or of the end of
    // the file, reading on as needed; -1 when it lies further away than `limit`.
    qsizetype scan(unsigned stop_classes, qsizetype limit);
    void skip_blanks();
    char peek(qsizetype offset) const { return m_buffer[m_pos + offset]; }
    void consume(qsizetype count) { m_pos += count; }
    void skip_line_end();
    void compact();

    QIODevice* m_device = nullptr;
    int m_descriptor = -1;
    qint64 m_size = 0;    // of the descriptor's file, as it was opened
    int m_read_error = 0; // errno of the descriptor's failed read
    qsizetype m_max_item_bytes;
    QByteArray m_own_buffer; // for a device
    QByteArray& m_buffer;
    qsizetype m_pos = 0;
    bool m_device_done = false;
    Failure m_failure = Failure::None;
    Windows1252 m_codec;
};

// What a file held, for a message: at most 40 characters, unprintable ones shown as "?".
QString sample_for_message(const QString& text);
// `text` whole for a message, unprintable characters shown as "?".
QString printable_for_message(QStringView text);
// Fails when `text` holds a control character (a line break, a tab, ...), which would break
// the line it is written on; the message names the first one by its code, for a sentence such
// as "\"Name\" contains ...".
Status check_no_control_characters(QStringView text);

// Opens a file for reading, unbuffered (the item reader has a buffer of its own). Only a
// regular file is opened: a named pipe, socket, device or folder is refused before it could
// block or feed endless bytes. The message names the file and the reason, and says when a name
// is no valid UTF-8 (Qt then holds a name that leads nowhere). The file is opened by its
// descriptor, so the open QFile reports no fileName() of its own: messages name the path.
Status open_for_reading(QFile& file);

// The same checks, leaving the open descriptor and the file's size to the caller, who closes
// it.
struct OpenFile {
    int descriptor = -1;
    qint64 size = 0;
    bool read_whole = false; // its bytes are in the caller's buffer already
};
Result<OpenFile> open_regular_file(const QString& path);
// The same for the file `name` (no folder) in the folder open as `folder`, without a message:
// a descriptor of -1 when it cannot be opened so, for any reason, which open_regular_file() of
// the whole path then tells. A file smaller than `buffer`'s room (at least 64 KiB) is read whole
// into it on the way, without a question of its kind: a read of a regular file stops short only
// at its end, and what else could be opened (a pipe, a folder, a device) either refuses to be
// read at a position or gives nothing or a full buffer, and is then asked what it is.
OpenFile open_regular_file_at(int folder, const char* name, QByteArray& buffer);

// What a path leads to when it is no regular file (`mode` as stat() gives it), for
// "Cannot open "path": ..." or "Cannot write "path": ...".
QString not_a_file(mode_t mode);

} // namespace vrk
