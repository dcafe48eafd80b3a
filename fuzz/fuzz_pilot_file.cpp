// Item reading and pilot files on arbitrary bytes. Besides "no crash, no hang, no unbounded
// allocation" it checks what must hold for every input:
// - reading through a device that hands out a few bytes at a time gives the same results as
//   reading from one buffer;
// - read_text and read_value take the same items, and a value's text is the item's text;
// - a pilot record that was read holds legal flags and forget, and (when its texts keep the item
//   limits) writes and reads back equal, the second writing byte for byte like the first;
// - read_pilot_values agrees with read_pilot_file on where a file ends;
// - reading a pilot file by its name (in place, from the file's own buffer) gives the values
//   and the messages of reading it through a device.
#include "files/item_file.h"
#include "files/pilot_record.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

using namespace vrk;

namespace {

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// A pipe-like device: sequential, a few bytes per read.
class TrickleDevice final : public QIODevice {
public:
    TrickleDevice(QByteArray bytes, qint64 step) : m_bytes(std::move(bytes)), m_step(step)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_bytes.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 max_size) override
    {
        const qint64 count = std::min({max_size, m_step, qint64(m_bytes.size() - m_pos)});
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(count));
        m_pos += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
    qint64 m_pos = 0;
};

struct Buffer {
    QBuffer device;
    explicit Buffer(const QByteArray& bytes)
    {
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
    }
};

const QString source = QStringLiteral("fuzz.plr");

template <class T> bool same(const Result<T>& a, const Result<T>& b)
{
    return a.ok() == b.ok() && (a ? a.value() == b.value() : a.error() == b.error());
}

void check_value(const ItemValue& value)
{
    if (!value.is_number())
        return;
    // Plain decimal, and it reads as the same number again.
    const QString text = value.text();
    CHECK(!text.isEmpty() && !text.contains(u'e') && !text.contains(u'E'));
    CHECK(!text.startsWith(u'+') && text != u"-0");
    CHECK(ItemValue::classify(text) == value);
}

// The input's first byte says how many of the bytes after it are reading steps; the whole input
// is the file. Each step is read_text, read_value or read_chars of some length.
void mixed_reading(const QByteArray& input, qint64 step, qsizetype max_item)
{
    const int steps = input.isEmpty() ? 0 : std::min<int>(uchar(input[0]) % 32, input.size() - 1);
    Buffer whole(input), twin_buffer(input);
    TrickleDevice trickle(input, step);
    ItemFileReader reader(whole.device, max_item);
    ItemFileReader chunked(trickle, max_item);
    // Reads the same items as `reader` but as values when `reader` reads text, and vice versa.
    ItemFileReader twin(twin_buffer.device, max_item);

    bool failed = false;
    for (int i = 1; i <= steps; ++i) {
        const uchar op = uchar(input[i]);
        // Whether the step's read by `reader` failed, and with which message.
        bool now_failed = false;
        QString failure;
        switch (op % 3) {
        case 0:
        case 1: {
            const bool as_text = op % 3 == 0;
            const Result<QString> text = as_text ? reader.read_text() : twin.read_text();
            const Result<ItemValue> value = as_text ? twin.read_value() : reader.read_value();
            if (as_text) {
                CHECK(same(text, chunked.read_text()));
                now_failed = !text.ok();
                failure = text.error();
            } else {
                CHECK(same(value, chunked.read_value()));
                now_failed = !value.ok();
                failure = value.error();
            }
            CHECK(text.ok() == value.ok());
            if (value) {
                check_value(value.value());
                // Only an unquoted item is a number (007 reads as 7); any other value is the
                // item's text.
                if (value.value().is_number())
                    CHECK(ItemValue::classify(text.value()) == value.value());
                else
                    CHECK(value.value().text() == text.value());
            }
            break;
        }
        case 2: {
            const qint64 count = (op >> 2) * ((op & 0x80) ? 97 : 1);
            const Result<QString> chars = reader.read_chars(count);
            CHECK(same(chars, chunked.read_chars(count)));
            CHECK(same(chars, twin.read_chars(count)));
            // Single-byte code page: one character per byte.
            if (chars)
                CHECK(chars.value().size() == count);
            now_failed = !chars.ok();
            failure = chars.error();
            break;
        }
        }
        // A failure is final: nothing is read after it, and it says what went wrong.
        CHECK(!failed || now_failed);
        CHECK(reader.ended() == chunked.ended());
        CHECK(!now_failed || !failure.isEmpty());
        failed = now_failed;
    }
}

QByteArray written(const PilotRecord& record)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHECK(write_pilot_file(buffer, record).ok());
    return buffer.data();
}

void pilot_file(const QByteArray& input, qint64 step)
{
    Buffer whole(input);
    const Result<PilotRecord> read = read_pilot_file(whole.device, source);

    TrickleDevice trickle(input, step);
    const Result<PilotRecord> read_chunked = read_pilot_file(trickle, source);
    CHECK(read.ok() == read_chunked.ok());
    CHECK(read.ok() ? read.value() == read_chunked.value() : read.error() == read_chunked.error());

    Buffer for_values(input);
    const Result<QList<ItemValue>> values = read_pilot_values(for_values.device, source);
    Buffer for_57(input);
    const Result<QList<ItemValue>> first_57 =
        read_pilot_values(for_57.device, source, pilot_items::checked_by_add_pilot);
    if (values) {
        CHECK(values.value().size() == pilot_items::count);
        CHECK(first_57 && first_57.value() == values.value().first(57));
        for (const ItemValue& value : values.value())
            check_value(value);
    } else {
        CHECK(values.error().contains(source));
        CHECK(!read);
    }
    if (first_57)
        CHECK(first_57.value().size() == pilot_items::checked_by_add_pilot);

    if (!read) {
        CHECK(read.error().contains(source));
        return;
    }
    const PilotRecord& record = read.value();
    for (int item = 1; item <= pilot_items::count; ++item) {
        const auto kind = pilot_items::kind(item);
        if (kind == pilot_items::Kind::Flag)
            CHECK(number_item(record, item) >= 0 && number_item(record, item) <= 2);
        else if (kind == pilot_items::Kind::Hundredths)
            CHECK(number_item(record, item) >= 0 && number_item(record, item) <= 300);
    }

    // Only texts that keep the item limits can come back as they were.
    if (first_unstorable_item(record))
        return;
    const QByteArray bytes = written(record);
    Buffer again(bytes);
    const Result<PilotRecord> reread = read_pilot_file(again.device, source);
    CHECK(reread.ok());
    CHECK(reread.value() == record);
    CHECK(written(reread.value()) == bytes);
}

// A file in memory holding the input, by a name that opens it anew.
const QString& file_holding(const QByteArray& input)
{
    static const int descriptor = memfd_create("fuzz-pilot", MFD_CLOEXEC);
    static const QString name = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    CHECK(descriptor >= 0);
    CHECK(ftruncate(descriptor, 0) == 0);
    CHECK(pwrite(descriptor, input.constData(), size_t(input.size()), 0) == input.size());
    return name;
}

void read_in_place(const QByteArray& input)
{
    const QString& name = file_holding(input);
    for (int count : {pilot_items::checked_by_add_pilot, pilot_items::count}) {
        Buffer whole(input);
        CHECK(same(read_pilot_values(name, count), read_pilot_values(whole.device, name, count)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qint64 step = size == 0 ? 1 : 1 + data[size - 1] % 7;
    pilot_file(input, step);
    read_in_place(input);
    mixed_reading(input, step, ItemFileReader::default_max_item_bytes);
    // A small item limit reaches the refusal of long items with short inputs.
    mixed_reading(input, step, 1 + qsizetype(size % 13));
    return 0;
}
