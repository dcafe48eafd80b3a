#include "item_file.h"

#include "file_replacement.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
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

bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Sign, digits with at most one decimal point, optional exponent; at least one digit.
bool looks_like_number(QStringView s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i]))
            ++digits;
        else if (s[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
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
std::optional<double> plain_integer(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    const qsizetype digits = s.size() - i;
    if (digits < 1 || digits > 15)
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i]))
            return std::nullopt;
        value = value * 10 + (s[i].unicode() - u'0');
    }
    return negative ? -double(value) : double(value);
}

} // namespace

ItemValue ItemValue::classify(const QString& unquoted_item)
{
    if (unquoted_item.isEmpty())
        return {};
    if (const std::optional<double> value = plain_integer(unquoted_item))
        return from_number(*value);
    if (looks_like_number(unquoted_item)) {
        bool ok = false;
        const double value = QLocale::c().toDouble(unquoted_item, &ok);
        // An exponent too large for a double keeps the item as the text it was.
        if (ok && std::isfinite(value))
            return from_number(value);
    }
    return from_text(unquoted_item);
}

QString ItemValue::text() const
{
    switch (m_kind) {
    case Kind::Empty:
        return {};
    case Kind::Number:
        return QString::number(m_number, 'f', QLocale::FloatingPointShortest);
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
} // namespace

ItemFileReader::ItemFileReader(QIODevice& device, qsizetype max_item_bytes)
    : m_device(device), m_max_item_bytes(max_item_bytes)
{
}

void ItemFileReader::compact()
{
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
}

bool ItemFileReader::refill(qsizetype wanted)
{
    while (m_buffer.size() - m_pos < wanted && !m_device_done) {
        compact();
        const qsizetype old_size = m_buffer.size();
        // A file says how much is left: no need to set aside a full chunk for a small one.
        qsizetype chunk = reader_chunk;
        if (!m_device.isSequential())
            chunk = std::clamp<qint64>(m_device.bytesAvailable() + 1, 512, reader_chunk);
        chunk = std::max(chunk, wanted - (old_size - m_pos));
        m_buffer.resize(old_size + chunk);
        const qint64 got = m_device.read(m_buffer.data() + old_size, chunk);
        if (got < 0) {
            m_buffer.resize(old_size);
            m_device_done = true;
            m_failure = Failure::DeviceError;
            return false;
        }
        m_buffer.resize(old_size + got);
        if (got == 0 &&
            (!m_device.isSequential() || m_device.atEnd() || !m_device.waitForReadyRead(30000)))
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
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_pos);
        while (at < end && !(byte_classes[bytes[at]] & stop_classes))
            ++at;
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

Result<ItemFileReader::RawItem> ItemFileReader::read_item()
{
    if (m_failure != Failure::None)
        return failed();

    skip_blanks();
    if (at_end(0)) {
        if (m_failure == Failure::None)
            m_failure = Failure::EndOfFile;
        return failed();
    }

    // The item's bytes are decoded as soon as they are found: reading on may move the buffer.
    RawItem item;
    if (peek(0) == '"') {
        item.quoted = true;
        consume(1);
        const qsizetype length = scan(quote, m_max_item_bytes);
        if (length < 0) {
            m_failure = Failure::ItemTooLong;
            return failed();
        }
        item.text = m_codec.decode(QByteArrayView(m_buffer.constData() + m_pos, length));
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
        item.text = m_codec.decode(QByteArrayView(m_buffer.constData() + m_pos, kept));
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
    return item;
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
            QStringLiteral("the file could not be read: %1").arg(m_device.errorString()));
    }
    Q_ASSERT_X(false, "ItemFileReader", "failed() without a failure");
    return Status::failure(QStringLiteral("the file could not be read"));
}

QString printable_for_message(QStringView text)
{
    QString shown = text.toString();
    for (QChar& c : shown) {
        if (!c.isPrint())
            c = u'?';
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
    return Status::failure(QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason));
}

} // namespace

Status open_for_reading(QFile& file)
{
    const QString path = file.fileName();
    // Non-blocking, so that a named pipe without a writer cannot hold the program; the kind of
    // file is asked of what was opened, not of the name, which could change in between.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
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
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return cannot_open(path, file.errorString());
    }
    return Status::success();
}

} // namespace vrk
