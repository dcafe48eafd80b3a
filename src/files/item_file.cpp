#include "item_file.h"

#include "file_replacement.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrk {

// ---------------------------------------------------------------------------------------------
// ItemValue

ItemValue ItemValue::from_number(double value)
{
    ItemValue v;
    v.m_kind = Kind::Number;
    v.m_number = value == 0 ? 0.0 : value; // no "-0"
    return v;
}

ItemValue ItemValue::from_text(QString text)
{
    if (text.isEmpty())
        return {};
    ItemValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(text);
    return v;
}

namespace {

// Item reading looks at characters and at bytes alike: a byte above ASCII is never a digit, a
// sign or a point, and neither is the character it stands for.
char16_t code(QChar c)
{
    return c.unicode();
}
char16_t code(char c)
{
    return static_cast<unsigned char>(c);
}

template <class Text> bool is_digit(Text c)
{
    return code(c) >= u'0' && code(c) <= u'9';
}

// Sign, digits with at most one decimal point, optional exponent; at least one digit.
template <class View> bool looks_like_number(View s)
{
    qsizetype i = 0;
    if (i < s.size() && (code(s[i]) == u'+' || code(s[i]) == u'-'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i]))
            ++digits;
        else if (code(s[i]) == u'.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (code(s[i]) == u'e' || code(s[i]) == u'E')) {
        ++i;
        if (i < s.size() && (code(s[i]) == u'+' || code(s[i]) == u'-'))
            ++i;
        const qsizetype exponent_start = i;
        while (i < s.size() && is_digit(s[i]))
            ++i;
        if (i == exponent_start)
            return false;
    }
    return i == s.size();
}

// A whole number of up to 15 digits, as nearly every number item is: exact in a double, so it
// needs no locale to convert it.
template <class View> std::optional<double> plain_integer(View s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (code(s[i]) == u'+' || code(s[i]) == u'-'))
        negative = code(s[i++]) == u'-';
    const qsizetype digits = s.size() - i;
    if (digits < 1 || digits > 15)
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i]))
            return std::nullopt;
        value = value * 10 + (code(s[i]) - u'0');
    }
    return negative ? -double(value) : double(value);
}

// Characters that have passed looks_like_number(), correctly rounded to the nearest double. A
// number too large for a double, or one that is not zero but too small for any double but zero,
// is none: the item stays the text it was.
std::optional<double> to_double(QByteArrayView s)
{
    const char* begin = s.data();
    const char* const end = begin + s.size();
    if (begin != end && *begin == '+')
        ++begin; // from_chars takes no plus sign
    double value = 0;
    const std::from_chars_result read = std::from_chars(begin, end, value);
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}
// Only ever plain ASCII here, having passed looks_like_number().
std::optional<double> to_double(QStringView s)
{
    constexpr qsizetype short_number = 64;
    if (s.size() <= short_number) {
        std::array<char, short_number> bytes{};
        std::transform(s.begin(), s.end(), bytes.begin(),
                       [](QChar c) { return static_cast<char>(c.unicode()); });
        return to_double(QByteArrayView(bytes.data(), s.size()));
    }
    return to_double(QByteArrayView(s.toLatin1()));
}

// The number an unquoted item stands for, if it is one.
template <class View> std::optional<double> item_number(View s)
{
    if (const std::optional<double> value = plain_integer(s))
        return value;
    if (looks_like_number(s))
        return to_double(s);
    return std::nullopt;
}

} // namespace

ItemValue ItemValue::classify(const QString& unquoted_item)
{
    if (unquoted_item.isEmpty())
        return {};
    if (const std::optional<double> value = item_number(QStringView(unquoted_item)))
        return from_number(*value);
    return from_text(unquoted_item);
}

ItemClass classify_other_item(QByteArrayView unquoted_bytes)
{
    if (const std::optional<double> value = item_number(unquoted_bytes))
        return {ItemValue::Kind::Number, *value == 0 ? 0.0 : *value, false};
    return {ItemValue::Kind::Text, 0, false};
}

char* write_plain_decimal(double value, char* out)
{
    // Whole numbers that a double holds exactly, as nearly every number is: their digits.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_chars(out, out + plain_decimal_room, static_cast<qint64>(value)).ptr;
    // Otherwise the shortest digits that read back as the same double, laid out without an
    // exponent: "1.5e+20" becomes 150000000000000000000, "1.5e-03" 0.0015.
    std::array<char, 32> scientific{};
    const char* const end = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                          value, std::chars_format::scientific)
                                .ptr;
    const char* at = scientific.data();
    char* written = out;
    if (*at == '-')
        *written++ = *at++;
    std::array<char, 20> digits{};
    int count = 0;
    for (; at != end && *at != 'e'; ++at) {
        if (*at != '.')
            digits[size_t(count++)] = *at;
    }
    int exponent = 0;
    if (at != end) {
        ++at;
        if (*at == '+')
            ++at;
        std::from_chars(at, end, exponent);
    }
    if (exponent < 0) {
        written = std::fill_n(std::copy_n("0.", 2, written), -exponent - 1, '0');
        return std::copy_n(digits.data(), count, written);
    }
    const int before_point = exponent + 1;
    if (before_point >= count)
        return std::fill_n(std::copy_n(digits.data(), count, written), before_point - count, '0');
    written = std::copy_n(digits.data(), before_point, written);
    *written++ = '.';
    return std::copy_n(digits.data() + before_point, count - before_point, written);
}

QString ItemValue::text() const
{
    switch (m_kind) {
    case Kind::Empty:
        return {};
    case Kind::Number: {
        std::array<char, plain_decimal_room> text{};
        const char* const end = write_plain_decimal(m_number, text.data());
        return QString::fromLatin1(text.data(), end - text.data());
    }
    case Kind::Text:
        return m_text;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// ItemFileWriter

namespace {
constexpr qsizetype writer_chunk = qsizetype{64} * 1024;
}

ItemFileWriter::ItemFileWriter(QIODevice& device) : m_device(device)
{
    m_pending.reserve(1024); // a pilot file, in one go
}

void ItemFileWriter::write_text(QStringView text)
{
    m_codec.encode_into(m_pending, text);
    m_pending.append("\r\n", 2);
    flush_if_large();
}

void ItemFileWriter::write_number(qint32 value)
{
    // Sign position (blank or minus), digits, one trailing blank.
    char line[16] = {' '};
    char* const digits = value >= 0 ? line + 1 : line;
    // Eleven characters at most for a 32-bit value: the digits always fit.
    char* const end = std::to_chars(digits, line + sizeof line - 3, value).ptr;
    std::memcpy(end, " \r\n", 3);
    m_pending.append(line, end + 3 - line);
    flush_if_large();
}

void ItemFileWriter::write_blank_line()
{
    m_pending.append("\r\n", 2);
    flush_if_large();
}

void ItemFileWriter::flush_if_large()
{
    if (m_pending.size() >= writer_chunk) {
        if (!m_failed && m_device.write(m_pending) != m_pending.size())
            m_failed = true;
        m_pending.clear();
    }
}

Status ItemFileWriter::finish()
{
    if (!m_failed && !m_pending.isEmpty() && m_device.write(m_pending) != m_pending.size())
        m_failed = true;
    m_pending.clear();
    if (m_failed) {
        const QString reason = m_device.errorString();
        return Status::failure(reason.isEmpty() ? QStringLiteral("the data could not be written")
                                                : reason);
    }
    return Status::success();
}

Status write_file_atomically(const QString& path,
                             const std::function<Status(QIODevice&)>& write_contents)
{
    FileReplacement file(path);
    if (Status opened = file.open(); !opened)
        return opened;
    if (Status written = write_contents(file.device()); !written)
        return file.write_failure(written.error());
    return commit_replacements({&file});
}

Status write_files_atomically(const QList<FileContents>& files)
{
    // Every new file is complete on disk before the first one replaces its old version; one
    // that is never committed is removed with its FileReplacement.
    std::vector<std::unique_ptr<FileReplacement>> staged;
    std::vector<FileReplacement*> commit;
    for (const FileContents& contents : files) {
        auto file = std::make_unique<FileReplacement>(contents.path);
        if (Status opened = file->open(); !opened)
            return opened;
        if (file->device().write(contents.bytes) != contents.bytes.size())
            return file->write_failure(file->device().errorString());
        commit.push_back(file.get());
        staged.push_back(std::move(file));
    }
    return commit_replacements(commit);
}

// ---------------------------------------------------------------------------------------------
// ItemFileReader

namespace {
constexpr qsizetype reader_chunk = qsizetype{64} * 1024;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// What item reading looks for, byte by byte.
enum ByteClass : unsigned char { ends_item = 1, quote = 2 };
constexpr std::array<unsigned char, 256> byte_classes = [] {
    std::array<unsigned char, 256> classes{};
    classes[','] = classes['\r'] = classes['\n'] = ends_item;
    classes['"'] = quote;
    return classes;
}();
// A word with `byte` in each of its bytes.
constexpr quint64 repeated(unsigned char byte)
{
    return 0x0101010101010101ULL * byte;
}

// The high bit of each zero byte of `word`, and perhaps of bytes after the first zero one:
// the lowest bit set is that of the first zero byte.
constexpr quint64 zero_bytes(quint64 word)
{
    return (word - repeated(0x01)) & ~word & repeated(0x80);
}

// The offset of the first byte from `at` up to `end` of one of `stop_classes`, or `end`. An item
// can be as long as a megabyte: the bytes that end an item are looked for eight at a time.
qsizetype find_stop(const char* bytes, qsizetype at, qsizetype end, unsigned stop_classes)
{
    if (stop_classes == quote) {
        const void* found = std::memchr(bytes + at, '"', static_cast<size_t>(end - at));
        return found ? static_cast<const char*>(found) - bytes : end;
    }
    if (stop_classes == ends_item) {
        // Eight bytes at a time through an item's first bytes; past them (a quote can hold a
        // megabyte), the library's search for each of the three stops, each within what the one
        // before left, beats that by far. Starting with it costs a short item (a path of a
        // project, a name) three calls of the library.
        constexpr qsizetype long_item = 256;
        const qsizetype words_end = end - at > long_item ? at + long_item : end;
        for (; at + 8 <= words_end; at += 8) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, sizeof word);
            const quint64 stops = zero_bytes(word ^ repeated(',')) |
                                  zero_bytes(word ^ repeated('\r')) |
                                  zero_bytes(word ^ repeated('\n'));
            if (stops != 0) {
                // The lowest bit set is that of the first stop in memory on a little-endian
                // machine; on another, the loop below finds it.
                if constexpr (std::endian::native == std::endian::little)
                    return at + std::countr_zero(stops) / 8;
                break;
            }
        }
        // Past the first bytes of a long item.
        if (at == words_end && words_end < end) {
            qsizetype stop = end;
            for (const char c : {'\n', '\r', ','}) {
                if (const void* found = std::memchr(bytes + at, c, static_cast<size_t>(stop - at)))
                    stop = static_cast<const char*>(found) - bytes;
            }
            return stop;
        }
    }
    const auto* unsigned_bytes = reinterpret_cast<const unsigned char*>(bytes);
    while (at < end && !(byte_classes[unsigned_bytes[at]] & stop_classes))
        ++at;
    return at;
}

// find_stop() for the end of an unquoted item. Items are mostly a few bytes long: their first
// bytes are looked at one by one, without the set-up of the search eight at a time.
qsizetype find_item_end(const char* bytes, qsizetype end)
{
    const auto* unsigned_bytes = reinterpret_cast<const unsigned char*>(bytes);
    constexpr qsizetype first_bytes = 16;
    const qsizetype first_end = std::min(end, first_bytes);
    for (qsizetype at = 0; at < first_end; ++at) {
        if (byte_classes[unsigned_bytes[at]] & ends_item)
            return at;
    }
    return first_end == end ? end : find_stop(bytes, first_end, end, ends_item);
}

} // namespace

ItemFileReader::ItemFileReader(QIODevice& device, qsizetype max_item_bytes)
    : m_device(&device), m_max_item_bytes(max_item_bytes), m_buffer(m_own_buffer)
{
}

ItemFileReader::ItemFileReader(int descriptor, qint64 size, QByteArray& buffer,
                               qsizetype max_item_bytes)
    : m_descriptor(descriptor), m_size(size), m_max_item_bytes(max_item_bytes), m_buffer(buffer)
{
    m_buffer.resize(0); // keeps the capacity, unlike clear()
}

ItemFileReader::ItemFileReader(QByteArray& whole_file, qsizetype max_item_bytes)
    : m_size(whole_file.size()), m_max_item_bytes(max_item_bytes), m_buffer(whole_file),
      m_device_done(true)
{
}

void ItemFileReader::compact()
{
    // A descriptor's bytes stay where they are, for the items found in place.
    if (m_device && m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
}

void ItemFileReader::read_descriptor(qsizetype wanted)
{
    const qsizetype old_size = m_buffer.size();
    // One byte more than the file was said to hold: a read that returns exactly the size shows
    // the end without a second read. Past that size (a file that grows, or one of the kernel's
    // that says 0), whole chunks.
    const qint64 left = m_size >= old_size ? m_size - old_size + 1 : reader_chunk;
    // A file that says its size is read whole at once, up to a few megabytes (a pilot's quote
    // can hold one): in chunks, its buffer would grow, and be copied, several times.
    constexpr qint64 whole_read = qint64(4) << 20;
    const qsizetype chunk =
        std::max<qsizetype>(std::min<qint64>(left, whole_read), wanted - (old_size - m_pos));
    m_buffer.resize(old_size + chunk);
    qint64 got = 0;
    do
        got = ::read(m_descriptor, m_buffer.data() + old_size, static_cast<size_t>(chunk));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_read_error = errno;
        m_buffer.resize(old_size);
        m_device_done = true;
        m_failure = Failure::DeviceError;
        return;
    }
    m_buffer.resize(old_size + got);
    // A file that changed size meanwhile is read on until a read returns nothing.
    if (got == 0 || (got < chunk && m_buffer.size() == m_size))
        m_device_done = true;
}

bool ItemFileReader::refill(qsizetype wanted)
{
    while (m_buffer.size() - m_pos < wanted && !m_device_done) {
        if (!m_device) {
            read_descriptor(wanted);
            continue;
        }
        compact();
        const qsizetype old_size = m_buffer.size();
        // A file says how much is left: no need to set aside a full chunk for a small one.
        qsizetype chunk = reader_chunk;
        if (!m_device->isSequential())
            chunk = std::clamp<qint64>(m_device->bytesAvailable() + 1, 512, reader_chunk);
        chunk = std::max(chunk, wanted - (old_size - m_pos));
        m_buffer.resize(old_size + chunk);
        const qint64 got = m_device->read(m_buffer.data() + old_size, chunk);
        if (got < 0) {
            m_buffer.resize(old_size);
            m_device_done = true;
            m_failure = Failure::DeviceError;
            return false;
        }
        m_buffer.resize(old_size + got);
        if (got == 0 &&
            (!m_device->isSequential() || m_device->atEnd() || !m_device->waitForReadyRead(30000)))
            m_device_done = true;
    }
    return m_buffer.size() - m_pos >= wanted;
}

qsizetype ItemFileReader::scan(unsigned stop_classes, qsizetype limit)
{
    qsizetype at = 0;
    for (;;) {
        const qsizetype available = m_buffer.size() - m_pos;
        const qsizetype end = limit < available ? limit + 1 : available;
        at = find_stop(m_buffer.constData() + m_pos, at, end, stop_classes);
        if (at < end)
            return at;
        if (at > limit)
            return -1;
        if (!fill(at + 1))
            return at; // the file ends here
    }
}

void ItemFileReader::skip_blanks()
{
    for (;;) {
        const qsizetype available = m_buffer.size() - m_pos;
        qsizetype at = 0;
        while (at < available && is_blank(m_buffer.constData()[m_pos + at]))
            ++at;
        consume(at);
        if (at < available || !fill(1))
            return;
    }
}

void ItemFileReader::skip_line_end()
{
    // CR LF is one line end; a lone CR or LF counts as one too.
    if (peek(0) == '\r' && !at_end(1) && peek(1) == '\n')
        consume(2);
    else
        consume(1);
}

template <class Take> Status ItemFileReader::find_item(const Take& take)
{
    if (m_failure != Failure::None)
        return failed();

    skip_blanks();
    if (at_end(0)) {
        if (m_failure == Failure::None)
            m_failure = Failure::EndOfFile;
        return failed();
    }

    // The item's bytes are taken as soon as they are found: reading on may move the buffer.
    if (peek(0) == '"') {
        consume(1);
        const qsizetype length = scan(quote, m_max_item_bytes);
        if (length < 0) {
            m_failure = Failure::ItemTooLong;
            return failed();
        }
        take(m_pos, length, true);
        consume(length);
        if (!at_end(0))
            consume(1); // closing quote
        // The rest of the line after the closing quote is not part of the item.
        const qsizetype rest = scan(ends_item, m_max_item_bytes);
        if (rest < 0) {
            m_failure = Failure::ItemTooLong;
            return failed();
        }
        consume(rest);
    } else {
        const qsizetype length = scan(ends_item, m_max_item_bytes);
        if (length < 0) {
            m_failure = Failure::ItemTooLong;
            return failed();
        }
        qsizetype kept = length;
        while (kept > 0 && is_blank(peek(kept - 1)))
            --kept;
        take(m_pos, kept, false);
        consume(length);
    }
    if (m_failure == Failure::DeviceError)
        return failed();
    if (!at_end(0)) {
        if (peek(0) == ',')
            consume(1);
        else
            skip_line_end();
    }
    return Status::success();
}

Result<ItemFileReader::RawItem> ItemFileReader::read_item()
{
    RawItem item;
    const Status found = find_item([this, &item](qsizetype offset, qsizetype length, bool quoted) {
        item.text = m_codec.decode(QByteArrayView(m_buffer.constData() + offset, length));
        item.quoted = quoted;
    });
    if (!found)
        return found;
    return item;
}

bool ItemFileReader::read_in_place(ItemInPlace& item)
{
    return read_in_place(std::span(&item, 1)) == 1;
}

qsizetype ItemFileReader::read_in_place(std::span<ItemInPlace> items)
{
    Q_ASSERT(!m_device);
    const auto count = qsizetype(items.size());
    qsizetype done = 0;
    // Until the file has given all it will, as any reader reads; a small file is read whole as
    // its first item is looked for.
    for (; done < count && !m_device_done; ++done) {
        ItemInPlace& item = items[size_t(done)];
        const Status found = find_item([&item](qsizetype offset, qsizetype length, bool quoted) {
            item = {offset, length, quoted};
        });
        if (!found)
            return done;
    }
    if (m_failure != Failure::None)
        return done;

    // Then as find_item() finds them, straight from the bytes, which no longer move or grow.
    const char* const bytes = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    // The offset from `from` of the first byte of one of `stop_classes`, or of the end; -1
    // past the longest item.
    const auto stop = [bytes, size, longest = m_max_item_bytes](qsizetype from,
                                                                unsigned stop_classes) {
        const qsizetype available = size - from;
        const qsizetype end = longest < available ? longest + 1 : available;
        const qsizetype found = stop_classes == ends_item
                                    ? find_item_end(bytes + from, end)
                                    : find_stop(bytes + from, 0, end, stop_classes);
        return found < end || found <= longest ? found : -1;
    };
    qsizetype at = m_pos;
    for (; done < count; ++done) {
        while (at < size && is_blank(bytes[at]))
            ++at;
        if (at == size) {
            m_failure = Failure::EndOfFile;
            break;
        }
        ItemInPlace& item = items[size_t(done)];
        if (bytes[at] == '"') {
            ++at;
            const qsizetype length = stop(at, quote);
            if (length < 0) {
                m_failure = Failure::ItemTooLong;
                break;
            }
            item = {at, length, true};
            at += length;
            if (at < size)
                ++at; // closing quote
            // The rest of the line after the closing quote is not part of the item.
            const qsizetype rest = stop(at, ends_item);
            if (rest < 0) {
                m_failure = Failure::ItemTooLong;
                break;
            }
            at += rest;
        } else {
            const qsizetype length = stop(at, ends_item);
            if (length < 0) {
                m_failure = Failure::ItemTooLong;
                break;
            }
            qsizetype kept = length;
            while (kept > 0 && is_blank(bytes[at + kept - 1]))
                --kept;
            item = {at, kept, false};
            at += length;
        }
        // A comma, CR LF, or a lone CR or LF.
        if (at < size)
            at += bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n' ? 2 : 1;
    }
    m_pos = at;
    return done;
}

Result<QString> ItemFileReader::read_text()
{
    Result<RawItem> item = read_item();
    if (!item)
        return item.status();
    return std::move(item.value().text);
}

Result<ItemValue> ItemFileReader::read_value()
{
    Result<RawItem> item = read_item();
    if (!item)
        return item.status();
    if (item.value().quoted)
        return ItemValue::from_text(std::move(item.value().text));
    return ItemValue::classify(item.value().text);
}

Result<QString> ItemFileReader::read_chars(qint64 count)
{
    if (m_failure != Failure::None)
        return failed();
    if (count <= 0)
        return QString();
    // Grow with what the file really holds, never with what a count claims.
    QByteArray bytes;
    while (bytes.size() < count) {
        if (at_end(0)) {
            if (m_failure == Failure::None)
                m_failure = Failure::EndOfFile;
            return failed();
        }
        const qsizetype available = m_buffer.size() - m_pos;
        const qsizetype take =
            static_cast<qsizetype>(std::min<qint64>(available, count - bytes.size()));
        bytes.append(m_buffer.constData() + m_pos, take);
        consume(take);
    }
    return m_codec.decode(bytes);
}

Status ItemFileReader::failed() const
{
    switch (m_failure) {
    case Failure::None:
        break;
    case Failure::EndOfFile:
        return Status::failure(QStringLiteral("the file ends"));
    case Failure::ItemTooLong:
        return Status::failure(
            QStringLiteral("the item is longer than %1 bytes").arg(m_max_item_bytes));
    case Failure::DeviceError:
        return Status::failure(
            QStringLiteral("the file could not be read: %1")
                .arg(m_device ? m_device->errorString() : qt_error_string(m_read_error)));
    }
    Q_ASSERT_X(false, "ItemFileReader", "failed() without a failure");
    return Status::failure(QStringLiteral("the file could not be read"));
}

QString printable_for_message(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    // Judged by character, not by UTF-16 unit: neither half of an emoji is printable alone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const QChar low = text[++i];
            if (QChar::isPrint(QChar::surrogateToUcs4(c, low)))
                shown.append(c).append(low);
            else
                shown.append(u'?');
        } else {
            shown.append(c.isPrint() ? c : QChar(u'?'));
        }
    }
    return shown;
}

QString sample_for_message(const QString& text)
{
    constexpr qsizetype limit = 40;
    const QString sample = printable_for_message(QStringView(text).left(limit));
    return text.size() > limit ? sample + QStringLiteral("...") : sample;
}

Status check_no_control_characters(QStringView text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return Status::failure(
                QStringLiteral("contains the control character U+%1")
                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    return Status::success();
}

QString not_a_file(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

namespace {

Status cannot_open(const QString& path, const QString& reason)
{
    return Status::failure(
        QStringLiteral("Cannot open \"%1\": %2.").arg(printable_for_message(path), reason));
}

} // namespace

OpenFile open_regular_file_at(int folder, const char* name, QByteArray& buffer)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    // One system call less for each of a long list's pilots, which mostly take a few hundred
    // bytes. At a position, so that a pipe (ESPIPE) gives nothing it holds.
    constexpr qsizetype first_read = qsizetype(64) * 1024;
    buffer.resize(std::max(buffer.capacity(), first_read));
    ssize_t got = 0;
    do
        got = ::pread(fd, buffer.data(), size_t(buffer.size()), 0);
    while (got < 0 && errno == EINTR);
    if (got > 0 && got < buffer.size()) {
        buffer.resize(got);
        return OpenFile{fd, qint64(got), true};
    }
    buffer.resize(0);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    return OpenFile{fd, static_cast<qint64>(info.st_size)};
}

Result<OpenFile> open_regular_file(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a named pipe without a writer cannot hold the program; the kind of
    // file is asked of what was opened, not of the name, which could change in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // Qt turns bytes of a name that are no UTF-8 into U+FFFD, and no file has that name.
        if (error == ENOENT && path.contains(QChar::ReplacementCharacter))
            return cannot_open(path, QStringLiteral("its name is not valid UTF-8 (shown here with "
                                                    "\"%1\" in place of the bytes that are not): "
                                                    "rename the file and pick it again")
                                         .arg(QChar(QChar::ReplacementCharacter)));
        // A socket cannot be opened at all; say what it is rather than "No such device".
        struct stat info {};
        if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
            return cannot_open(path, not_a_file(info.st_mode));
        return cannot_open(path, qt_error_string(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return cannot_open(path, qt_error_string(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return cannot_open(path, not_a_file(info.st_mode));
    }
    // O_NONBLOCK means nothing to a regular file: reads go on as usual, so it stays set.
    return OpenFile{fd, static_cast<qint64>(info.st_size)};
}

Status open_for_reading(QFile& file)
{
    const QString path = file.fileName();
    const Result<OpenFile> opened = open_regular_file(path);
    if (!opened)
        return opened.status();
    const int fd = opened.value().descriptor;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return cannot_open(path, file.errorString());
    }
    return Status::success();
}

} // namespace vrk
