/*
 * Tests the reading and writing of item files: Windows-1252 text whose items end at a comma, a
 * line end or the end of the data. Small helpers in the unnamed namespace turn writer calls into
 * bytes and bytes into items, so most cases are tables of input and expected output. Reading is
 * checked by two paths, through a QIODevice and in place from a file descriptor, which must agree
 * on the items and on why reading stopped. Number conversion and the code page are held against
 * Qt's C locale and the platform's converter as references. The last tests cover which paths may
 * be opened at all.
 */
#include "files/item_file.h"
#include "files/text_codec.h"
#include "support/non_regular_files.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace vrk;

namespace {

// Runs `write` on a writer over a memory buffer and returns the bytes it made. The bytes are taken
// only after finish() has reported success. A failure ends the process through qFatal, because
// QVERIFY returns without a value and so cannot be used in a function that returns one.
QByteArray written(const std::function<void(ItemFileWriter&)>& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ItemFileWriter writer(buffer);
    write(writer);
    if (!writer.finish())
        qFatal("write failed");
    return buffer.data();
}

// Opens `path` on a thread of its own: an open that blocks fails the test instead of hanging it.
std::optional<Status> open_within_seconds(const QString& path, int seconds)
{
    // The thread can outlive this function when the open blocks, so it shares ownership of the
    // promise and holds its own copy of the path. References to locals here would dangle after a
    // timeout.
    auto promise = std::make_shared<std::promise<Status>>();
    std::future<Status> opened = promise->get_future();
    // Detached, since joining would wait for the very open that may never return.
    std::thread([path, promise] {
        QFile file(path);
        promise->set_value(open_for_reading(file));
    }).detach();
    // An empty optional means that time ran out; an open that was refused in time comes back as a
    // Status holding the error.
    if (opened.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
        return std::nullopt;
    return opened.get();
}

// A reader together with the memory device it reads from. `buffer` has to stay declared before
// `reader`: members are built in that order and destroyed in reverse, so the device exists for the
// reader's whole life.
struct Reading {
    QBuffer buffer;
    ItemFileReader reader;
    explicit Reading(const QByteArray& bytes, qsizetype max_item_bytes = 1 << 20)
        : reader(buffer, max_item_bytes)
    {
        // Data first, then open: QBuffer ignores setData() while it is open. Both happen after the
        // reader was constructed, so its constructor sees a closed, empty device.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
    }
};

// The items of `bytes` as reading in place finds them in a file, decoded; after the last one,
// what stopped the reading.
struct InPlace {
    QStringList items;
    // Tells a refused item from the plain end of the data, together with `ended`.
    Status stop = Status::success();
    bool ended = false;
};
InPlace read_in_place(const QByteArray& bytes, qsizetype max_item_bytes = 1 << 20)
{
    // Deletes the folder and the file in it when the function returns, so the result must hold
    // copies and nothing that refers to the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items"));
    vrk::testing::write_bytes(path, bytes);
    const Result<OpenFile> opened = open_regular_file(path);
    if (!opened)
        qFatal("cannot open %s", qPrintable(path));
    QByteArray buffer;
    // The reader fills `buffer`, and each item is only an offset and a length into it. The
    // descriptor is closed by this function, after the last read.
    ItemFileReader reader(opened.value().descriptor, opened.value().size, buffer, max_item_bytes);
    InPlace read;
    ItemFileReader::ItemInPlace item;
    // Each item is decoded into a string of its own before the next call, which reuses `item` and
    // may change what `buffer` holds.
    while (reader.read_in_place(item))
        read.items.append(
            Windows1252().decode(QByteArrayView(buffer).sliced(item.offset, item.length)));
    ::close(opened.value().descriptor);
    // Asked after the descriptor is closed, so both answers have to come from what the reader
    // remembers.
    read.stop = reader.failure();
    read.ended = reader.ended();
    return read;
}

// How numbers were read and written while Qt's C locale did it, for items that have the form
// of a number: the value, or none when the item stays a text.
std::optional<double> number_by_locale(const QString& item)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(item, &ok);
    // A form beyond the range of a double, such as "1e400", counts as no number, so the item is
    // expected to stay a text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Negative zero compares equal to 0, so "-0" gives plain 0.0 here and loses its sign.
    return value == 0 ? 0.0 : value;
}
QString text_by_locale(double value)
{
    // Format 'f' never uses an exponent, and the shortest precision gives just the digits needed
    // to read the same double back: 1e3 becomes "1000" and 1.50 becomes "1.5".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Fails the test unless item reading (from characters and from bytes) and the plain decimal
// form of the value agree with the locale's for `item`, which has the form of a number.
void compare_with_locale(const QString& item)
{
    const std::optional<double> expected = number_by_locale(item);
    const ItemValue value = ItemValue::classify(item);
    const ItemClass from_bytes = classify_item(item.toLatin1());
    // Both readings must first agree on whether the item is a number at all; the values are
    // compared only when it is.
    QVERIFY2(value.is_number() == expected.has_value(), qPrintable(item));
    QVERIFY2(from_bytes.kind == value.kind(), qPrintable(item));
    if (!expected)
        return;
    QVERIFY2(value.number() == *expected, qPrintable(item));
    // The comparison above cannot see a negative zero, since -0.0 == 0.0, so the sign bit is
    // looked at separately.
    QVERIFY2(value.number() != 0 || !std::signbit(value.number()), qPrintable(item)); // no -0
    QVERIFY2(from_bytes.number == *expected, qPrintable(item));
    // A failed check returns only from this helper, not from the test that called it; a caller
    // that loops has to ask QTest::currentTestFailed() itself.
    QCOMPARE(value.text(), text_by_locale(*expected));
}

// The platform's converter (ICU), with its substitute for a character it lacks made "?" as the
// files have it: what the code page's own table must match.
QByteArray encoded_by_converter(QStringView text)
{
    QStringEncoder converter("windows-1252");
    QByteArray bytes = converter.encode(text);
    qsizetype out = 0;
    // `i` walks UTF-16 units and `out` walks bytes. They advance at different rates: "a", U+1F600,
    // "b" is four units but three bytes, so a surrogate pair moves `i` one step further.
    for (qsizetype i = 0; i < text.size() && out < bytes.size(); ++i, ++out) {
        char32_t code_point = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code_point = QChar::surrogateToUcs4(text[i], text[i + 1]), ++i;
        // Byte 0x1a is the converter's substitute but also a character of its own. It becomes "?"
        // only where the text did not hold U+001A itself.
        if (bytes[out] == '\x1a' && code_point != 0x1a)
            bytes[out] = '?';
    }
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot named with
// `_data` first to fill the table for the slot of the same name. The class has no fields, so each
// test builds its own buffers and readers and none depends on another having run.
class TestItemFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void number_items_data();
    void number_items();
    void text_items_data();
    void text_items();
    void item_reading_data();
    void item_reading();
    void values_data();
    void values();
    void number_forms_as_with_the_locale_data();
    void number_forms_as_with_the_locale();
    void random_number_forms_as_with_the_locale();
    void random_doubles_written_as_with_the_locale();
    void last_line_without_line_end();
    void one_item_past_the_end_fails();
    void read_chars_after_number_item();
    void read_chars_does_not_trust_the_count();
    void overlong_item_is_refused();
    void longest_items_data();
    void longest_items();
    void windows_1252_round_trip();
    void unrepresentable_characters_become_question_marks();
    void code_page_as_the_converter_has_it();
    void only_regular_files_are_opened_data();
    void only_regular_files_are_opened();
    void regular_file_reads_as_usual();
    void name_that_is_no_utf8();
};

// A number item has a place for the sign in front, a blank or a minus, and one blank after its
// digits: 3 gives " 3 " and -12 gives "-12 ", each followed by CR LF.
void TestItemFile::number_items_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("3") << 3 << QByteArray(" 3 \r\n");
    QTest::newRow("0") << 0 << QByteArray(" 0 \r\n");
    QTest::newRow("300") << 300 << QByteArray(" 300 \r\n");
    QTest::newRow("-12") << -12 << QByteArray("-12 \r\n");
    QTest::newRow("-400") << -400 << QByteArray("-400 \r\n");
    // The largest value a 32-bit int can hold.
    QTest::newRow("32-bit") << 2147483647 << QByteArray(" 2147483647 \r\n");
}

void TestItemFile::number_items()
{
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(written([&](ItemFileWriter& w) { w.write_number(value); }), bytes);
}

void TestItemFile::text_items_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Mirrex") << QStringLiteral("Mirrex") << QByteArray("Mirrex\r\n");
    // Text goes out without the blanks of a number item, so the text "0" and the number 0 differ
    // in the file: "0" against " 0 ".
    QTest::newRow("digit") << QStringLiteral("0") << QByteArray("0\r\n");
    QTest::newRow("empty") << QString() << QByteArray("\r\n");
}

void TestItemFile::text_items()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(written([&](ItemFileWriter& w) { w.write_text(text); }), bytes);
    // Does not depend on the row. A blank line has the same bytes as an empty text, so a reader
    // cannot tell the two apart.
    QCOMPARE(written([](ItemFileWriter& w) { w.write_blank_line(); }), QByteArray("\r\n"));
}

void TestItemFile::item_reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("number item as text") << QByteArray(" 3 \r\n") << QStringList{"3"};
    // The blank after the comma belongs to neither item: it is skipped as a leading blank of
    // "John".
    QTest::newRow("comma splits") << QByteArray("Smith, John\r\n") << QStringList{"Smith", "John"};
    // The closing quote ends the item's text; what follows it up to the next stop, here " and
    // more", is dropped.
    QTest::newRow("quoted keeps comma")
        << QByteArray("\"Hi, there\" and more\r\nnext\r\n") << QStringList{"Hi, there", "next"};
    QTest::newRow("quoted to end of file") << QByteArray("\"open") << QStringList{"open"};
    // Four stops make four empty items: the first line end, the one after the blanks, the comma,
    // and the line end after it. The end of the data right after a stop adds no fifth.
    QTest::newRow("blank lines") << QByteArray("\r\n   \r\n,\r\n") << QStringList{"", "", "", ""};
    QTest::newRow("trailing blanks dropped") << QByteArray("  a b  \r\n") << QStringList{"a b"};
    // CR, LF and CR LF each count as one stop. Were CR LF taken as two, an empty item would follow
    // "c".
    QTest::newRow("lone LF and CR") << QByteArray("a\nb\rc\r\n") << QStringList{"a", "b", "c"};
    // Tabs count as blanks: skipped before an item, dropped after it, kept inside it.
    QTest::newRow("tab padding") << QByteArray("\t \ta\tb\t \r\n\t7\t\r\n")
                                 << QStringList{"a\tb", "7"};
    // 0x80 is the euro sign in Windows-1252, not an ASCII byte.
    QTest::newRow("euro as the only non-ASCII byte") << QByteArray("\x80") + "5\r\n"
                                                     << QStringList{QStringLiteral("\u20ac5")};
    // Long items are searched for each stop in turn: the first of any kind ends the item.
    const QByteArray a(300, 'a');
    // Both lengths lie above 256 bytes, around which the rows in the loop below are placed.
    const QByteArray b(400, 'b');
    const QString as = QString::fromLatin1(a);
    const QString bs = QString::fromLatin1(b);
    QTest::newRow("long, comma before a line end") << a + "," + b + "\r\n" << QStringList{as, bs};
    QTest::newRow("long, CR LF before a comma")
        << a + "\r\n" + b + ",x" << QStringList{as, bs, "x"};
    QTest::newRow("long, lone CR before LF") << a + "\r" + b + "\n" << QStringList{as, bs};
    QTest::newRow("long, lone LF before CR") << a + "\n" + b + "\r" << QStringList{as, bs};
    QTest::newRow("long, to the end") << a + "," + b << QStringList{as, bs};
    // An item's first bytes are looked at eight at a time, the rest by the library: a stop just
    // before, at or after that change.
    for (const int length : {249, 255, 256, 257, 263}) {
        for (const char* stop : {",", "\r\n", "\r", "\n"}) {
            const QByteArray item(length, 'a');
            // Percent-encoding keeps control characters out of the row name: CR LF shows as
            // %0D%0A.
            QTest::addRow("%d bytes, then %s", length, QByteArray(stop).toPercentEncoding().data())
                << item + stop + b + "\r\n"
                << QStringList{QString::fromLatin1(item), bs};
        }
    }
}

void TestItemFile::item_reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    Reading r(bytes);
    for (const QString& expected : items) {
        const auto item = r.reader.read_text();
        QVERIFY(item);
        QCOMPARE(item.value(), expected);
    }
    // One read more than there are items has to fail, and ended() must say that the data ran out
    // rather than that an item was refused.
    QVERIFY(!r.reader.read_text());
    QVERIFY(r.reader.ended());
    // In place, from a file read at once, the same.
    const InPlace in_place = read_in_place(bytes);
    QCOMPARE(in_place.items, items);
    QVERIFY(in_place.ended);
}

void TestItemFile::values_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int empty = int(ItemValue::Kind::Empty), number = int(ItemValue::Kind::Number),
              text = int(ItemValue::Kind::Text);
    QTest::newRow("number item") << QByteArray(" 3 \r\n") << number << "3";
    QTest::newRow("text 0 is a number") << QByteArray("0\r\n") << number << "0";
    QTest::newRow("empty") << QByteArray("\r\n") << empty << "";
    // The expected text is made from the value, not copied from the file, so "007" comes back as
    // "7" and "1.50" as "1.5".
    QTest::newRow("007") << QByteArray("007\r\n") << number << "7";
    QTest::newRow("1.50") << QByteArray("1.50\r\n") << number << "1.5";
    QTest::newRow("exponent") << QByteArray("1e3\r\n") << number << "1000";
    QTest::newRow("negative") << QByteArray("-400 \r\n") << number << "-400";
    QTest::newRow("plus sign") << QByteArray("+5\r\n") << number << "5";
    QTest::newRow("tab padded number") << QByteArray("\t3\t\r\n") << number << "3";
    QTest::newRow("leading point") << QByteArray(".5\r\n") << number << "0.5";
    QTest::newRow("two points") << QByteArray("1.2.3\r\n") << text << "1.2.3";
    // Quotes decide before the digits do: a quoted item is a text even if it looks like a number.
    QTest::newRow("quoted number is text") << QByteArray("\"42\"\r\n") << text << "42";
    QTest::newRow("word") << QByteArray("Mirrex\r\n") << text << "Mirrex";
    // The form is that of a number, but no finite double holds it, so it stays a text with its
    // characters unchanged.
    QTest::newRow("exponent too large") << QByteArray("1e999\r\n") << text << "1e999";
    QTest::newRow("bare exponent") << QByteArray("1e\r\n") << text << "1e";
}

void TestItemFile::values()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, text);
    Reading r(bytes);
    const auto value = r.reader.read_value();
    QVERIFY(value);
    QCOMPARE(int(value.value().kind()), kind);
    QCOMPARE(value.value().text(), text);
}

// Numbers are read and written without a locale now; every form a user may type gives the
// value and the text the locale gave.
void TestItemFile::number_forms_as_with_the_locale_data()
{
    QTest::addColumn<QString>("item");
    // Besides everyday forms, these sit at the edges of a double. 9007199254740993 is 2^53 + 1 and
    // falls halfway between two doubles. 1e22 is the largest power of ten held exactly, 1e23 the
    // first that is not. The two 2.47e-324 forms lie just above and just below half the smallest
    // positive double. 1.7976931348623157e308 is the largest finite double, and the form ending in
    // 159 is past it. Zero with a huge exponent is still zero. The expected answer is in each case
    // whatever the locale gives.
    const char* const forms[] = {
        "068",
        "9.5",
        "-0",
        "+3",
        "1e2",
        "1.50",
        ".5",
        "5.",
        "-.5",
        "+.5e1",
        "0.1",
        "-12.750",
        "1.25E-2",
        "1e+5",
        "-1E-5",
        "1e-7",
        "0e999",
        "-0.0e-5",
        "00000000000000000042",
        "1234567890123456",
        "9007199254740993",
        "123456789012345678901234567890",
        "1e15",
        "-1e15",
        "999999999999999.5",
        "1e22",
        "1e23",
        "8.5e-1",
        "2.5",
        "0.3",
        "1e400",
        "-1e400",
        "1e-400",
        "4e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e-99999999999999999999",
        "1e99999999999999999999",
        "0e-99999999999999999999",
    };
    for (const char* form : forms)
        QTest::newRow(form) << QString::fromLatin1(form);
    // About 1e400, too large for a double, without any exponent to show it.
    QTest::newRow("400 digits") << QStringLiteral("1") + QString(400, u'0');
    QTest::newRow("400 places") << QStringLiteral("0.") + QString(400, u'0') + u'1';
    // The digits alone are near 7.8e799, but the exponent brings the value to about 7.8e299, which
    // fits. Range can only be judged from digits and exponent together.
    QTest::newRow("800 digits") << QString(800, u'7') + QStringLiteral(".25e-500");
}

void TestItemFile::number_forms_as_with_the_locale()
{
    QFETCH(QString, item);
    compare_with_locale(item);
}

// Random items of the form of a number: sign, digits, a point, an exponent.
void TestItemFile::random_number_forms_as_with_the_locale()
{
    // The fixed seed gives the same items on each run, so a failure can be repeated.
    QRandomGenerator random(32);
    // Makes from none up to `most` digits; bounded() excludes its upper limit, hence the + 1.
    const auto digits = [&random](int most) {
        QString made;
        const int count = random.bounded(most + 1);
        for (int i = 0; i < count; ++i)
            made += QChar(u'0' + random.bounded(10));
        return made;
    };
    for (int round = 0; round < 20000; ++round) {
        QString item;
        if (const int sign = random.bounded(3); sign > 0)
            item += sign == 1 ? u'+' : u'-';
        // Short runs as people type them, or up to 20 digits, more than the 17 that identify a
        // double, so that rounding is exercised.
        item += digits(random.bounded(2) ? 3 : 20);
        if (random.bounded(2))
            item += u'.' + digits(random.bounded(2) ? 3 : 20);
        // Sign, digits and point can all come out without a digit, as in "+."; the added 0 makes
        // that "+.0", which has the form of a number.
        if (!item.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            item += u'0';
        if (random.bounded(3) == 0) {
            item += random.bounded(2) ? u'e' : u'E';
            if (const int sign = random.bounded(3); sign > 0)
                item += sign == 1 ? u'+' : u'-';
            // Exponents below 30 stay in common ranges; those up to 399 also go past both ends of
            // a double's range.
            item += QString::number(random.bounded(random.bounded(2) ? 30 : 400));
        }
        compare_with_locale(item);
        // Without this the loop would run on after a failure, since the helper's return does not
        // end the test.
        if (QTest::currentTestFailed())
            return;
    }
}

// Doubles of every magnitude, from random bits, in the plain decimal form.
void TestItemFile::random_doubles_written_as_with_the_locale()
{
    QRandomGenerator random(64);
    // Has to hold the longest plain form of a double, which runs to hundreds of characters at
    // either end of the range. It is reused in each round, so the text's length comes from the
    // returned end pointer.
    std::array<char, plain_decimal_room> text{};
    for (int round = 0; round < 100000; ++round) {
        const quint64 bits = random.generate64();
        double value = 0;
        // Copying the bits makes the exponent as random as the digits, so tiny and huge magnitudes
        // turn up alike.
        std::memcpy(&value, &bits, sizeof value);
        // Short fractions too, as users type them.
        if (round % 2)
            value = double(random.bounded(-100000, 100000)) / double(1 << random.bounded(12));
        // Random bits can also be an infinity or a NaN, which have no decimal form. The values of
        // the odd rounds are finite fractions such as 3 / 8 = 0.375.
        if (!std::isfinite(value))
            continue;
        const char* const end = write_plain_decimal(value, text.data());
        const QString written = QString::fromLatin1(text.data(), end - text.data());
        // Also true for -0.0, which is to be written without its sign.
        const QString expected = value == 0 ? QStringLiteral("0") : text_by_locale(value);
        QVERIFY2(written == expected, qPrintable(written + QStringLiteral(" / ") + expected));
    }
}

void TestItemFile::last_line_without_line_end()
{
    // The end of the data ends an item just as a line end does, so "last" is returned whole and
    // only the third read fails.
    Reading r("first\r\nlast");
    QCOMPARE(r.reader.read_text().value(), QStringLiteral("first"));
    QCOMPARE(r.reader.read_text().value(), QStringLiteral("last"));
    QVERIFY(!r.reader.read_text());
}

void TestItemFile::one_item_past_the_end_fails()
{
    Reading r(" 1 \r\n 2 \r\n");
    QVERIFY(r.reader.read_value());
    QVERIFY(r.reader.read_value());
    QVERIFY(!r.reader.read_value());
    QVERIFY(r.reader.ended());
    // A different kind of read is used, to show that the failure holds for the reader and not just
    // for read_value().
    QVERIFY(!r.reader.read_chars(1)); // stays failed
}

void TestItemFile::read_chars_after_number_item()
{
    // 27 bytes long: 8 + 2 for the first line, 2 for the empty one, 13 + 2 for the third. Taking
    // 26 therefore ends between the last CR and its LF, and the count alone must decide where
    // reading stops.
    const QByteArray description = "Line one\r\n\r\nLine, \"three\"\r\n";
    Reading r(" 26 \r\n" + description + "\r\n");
    const auto length = r.reader.read_value();
    QVERIFY(length && length.value().is_number(26));
    // Starts right after the line end of the number item. Commas, quotes and line ends are plain
    // characters here.
    const auto chars = r.reader.read_chars(26);
    QVERIFY(chars);
    QCOMPARE(chars.value().toLatin1(), description.left(26));
}

void TestItemFile::read_chars_does_not_trust_the_count()
{
    Reading r("short");
    // Two thousand million characters are asked of five bytes. The read must fail and report the
    // end of the data, not return the five it found.
    QVERIFY(!r.reader.read_chars(2'000'000'000));
    QVERIFY(r.reader.ended());
}

void TestItemFile::overlong_item_is_refused()
{
    QBuffer buffer;
    buffer.setData(QByteArray(5000, 'x') + "\r\n");
    buffer.open(QIODevice::ReadOnly);
    ItemFileReader reader(buffer, 1000);
    const Result<QString> item = reader.read_text();
    QVERIFY(!item);
    // Data is left, so the refusal must not look like the end of the file; a caller tells the two
    // apart by ended().
    QVERIFY(!reader.ended());
    QCOMPARE(item.error(), QStringLiteral("the item is longer than 1000 bytes"));
}

void TestItemFile::longest_items_data()
{
    QTest::addColumn<QByteArray>("bytes"); // read with items of at most 1000 bytes
    QTest::addColumn<int>("items");        // read before the one refused, if any
    const QByteArray longest(1000, 'x');
    const QByteArray longer(1001, 'x');
    // A short item first: the file is then read whole before the long one.
    QTest::newRow("longest") << "a\r\n" + longest + "\r\nb\r\n" << 3;
    // The limit is inclusive, and reaching the end of the data exactly at the 1000th byte is no
    // overrun.
    QTest::newRow("longest, at the end") << "a\r\n" + longest << 2;
    // The blanks after an item count before they are dropped.
    QTest::newRow("longest, blanks after it") << "a\r\n" + longest + "   \r\n" << 1;
    QTest::newRow("longer") << "a\r\n" + longer + "\r\nb\r\n" << 1;
    QTest::newRow("longer, at the end") << "a\r\n" + longer << 1;
    // The quotes themselves do not count: 1000 bytes between them are accepted though the item
    // takes 1002 in the file.
    QTest::newRow("longest quoted") << "a\r\n\"" + longest + "\"\r\nb\r\n" << 3;
    QTest::newRow("longer quoted") << "a\r\n\"" + longer + "\"\r\nb\r\n" << 1;
    QTest::newRow("longer quoted, never closed") << "a\r\n\"" + longer << 1;
    // The item's text is only "q", but the rest after the closing quote is held to the limit too,
    // even though it would be dropped.
    QTest::newRow("longer rest after the quote") << "a\r\n\"q\"" + longer + "\r\nb\r\n" << 1;
}

void TestItemFile::longest_items()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, items);
    // Through a device and in place, the same items and the same reason to stop.
    Reading r(bytes, 1000);
    QStringList by_device;
    // Declared outside the loop so that the failed result, with its error, is still there to
    // compare afterwards.
    Result<QString> item = r.reader.read_text();
    for (; item; item = r.reader.read_text())
        by_device.append(item.value());
    QCOMPARE(by_device.size(), items);
    const InPlace in_place = read_in_place(bytes, 1000);
    QCOMPARE(in_place.items, by_device);
    // Compared in each row: where no item is refused, both paths must give the same error for the
    // end of the data.
    QCOMPARE(in_place.stop.error(), item.error());
    QCOMPARE(in_place.ended, r.reader.ended());
}

void TestItemFile::windows_1252_round_trip()
{
    const QString text = QStringLiteral("Zo\u00eb \u20ac5 \u2019quoted\u2019 \u0160");
    const QByteArray bytes = written([&](ItemFileWriter& w) { w.write_text(text); });
    // The literal is split after \x80 because a hex escape takes in all hex digits that follow,
    // and the "5" would become part of it.
    QCOMPARE(bytes, QByteArray("Zo\xeb \x80"
                               "5 \x92quoted\x92 \x8a\r\n"));
    Reading r(bytes);
    QCOMPARE(r.reader.read_text().value(), text);
}

void TestItemFile::unrepresentable_characters_become_question_marks()
{
    // U+0101 and U+1F600 are not in the code page. The second is two UTF-16 units but gives a
    // single "?". U+001A is in the code page and must come through as it is.
    const QString text = QStringLiteral("a\u0101b\U0001F600c\u001a");
    QCOMPARE(written([&](ItemFileWriter& w) { w.write_text(text); }), QByteArray("a?b?c\x1a\r\n"));
}

// The code page's table gives every byte the character the converter gives it, and every
// UTF-16 unit, surrogate pair and stray surrogate the converter's byte.
void TestItemFile::code_page_as_the_converter_has_it()
{
    Windows1252 codec;
    QStringDecoder decoder("windows-1252");
    // Collects the characters of all 256 bytes, the reference for can_hold() further down.
    QString held;
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // Each byte is decoded on its own, with nothing carried over from the one before.
        decoder.resetState();
        const QString expected = decoder.decode(QByteArrayView(&c, 1));
        QCOMPARE(codec.decode(QByteArrayView(&c, 1)), expected);
        QVERIFY(Windows1252::can_hold(expected));
        QCOMPARE(codec.encode(expected), QByteArray(1, c));
        held += expected;
    }
    // Goes through all 65536 units. Standing between "a" and "b", a surrogate stays unpaired, and
    // an encoder that swallowed a neighbour would show it.
    for (int unit = 0; unit < 0x10000; ++unit) {
        const QChar c(static_cast<char16_t>(unit));
        const QString text = QStringLiteral("a") + c + QStringLiteral("b");
        QVERIFY2(codec.encode(text) == encoded_by_converter(text),
                 qPrintable(QString::number(unit, 16)));
        // can_hold() must be true for the characters decoded above and false for all other units.
        QCOMPARE(Windows1252::can_hold(QStringView(&c, 1)), held.contains(c));
    }
    QRandomGenerator random(1252);
    // Stray and paired surrogates (U+E0001 is dropped), invisible characters, substitutes.
    const char16_t odd[] = {0xd800, 0xdb40, 0xdc01, 0xdfff, 0x200b,
                            0x20ac, 0xe9,   0x101,  0x1a,   u'x'};
    // Up to five units in random order, so pairs form by chance: 0xdb40 followed by 0xdc01 is
    // U+E0001, while the same two the other way round are both stray.
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (int length = random.bounded(6); length > 0; --length)
            text += QChar(odd[random.bounded(int(std::size(odd)))]);
        QVERIFY2(codec.encode(text) == encoded_by_converter(text),
                 qPrintable(QString::number(round)));
    }
}

void TestItemFile::only_regular_files_are_opened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Matched by position to the list from special_file_kinds(), so a new or moved kind needs its
    // reason in the same place.
    const QStringList reasons{"it is a named pipe, not a file",
                              "it is a socket, not a file",
                              "it is a device, not a file",
                              "it is a device, not a file",
                              "it is a folder",
                              "No such file or directory",
                              "Too many levels of symbolic links"};
    const QStringList kinds = vrk::testing::special_file_kinds();
    for (qsizetype i = 0; i < kinds.size(); ++i)
        QTest::newRow(qPrintable(kinds.at(i))) << kinds.at(i) << reasons.at(i);
}

void TestItemFile::only_regular_files_are_opened()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = vrk::testing::make_special_file(dir.path(), kind);
    // Opening a named pipe for reading normally waits for a writer, and none ever comes here;
    // hence the limit of ten seconds.
    const std::optional<Status> opened = open_within_seconds(path, 10);
    QVERIFY2(opened, "the open blocked");
    QVERIFY(!opened->ok());
    // arg() with both values fills the places in one pass, so a percent sign in the path is not
    // taken for a place to fill.
    QCOMPARE(opened->error(), QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason));
}

void TestItemFile::regular_file_reads_as_usual()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pilot.plr"));
    vrk::testing::write_bytes(path, "first\r\n");
    QFile file(path);
    QVERIFY(open_for_reading(file).ok());
    // The check for regular files must leave the QFile an ordinary random-access device.
    QVERIFY(!file.isSequential());
    ItemFileReader reader(file);
    QCOMPARE(reader.read_text().value(), QStringLiteral("first"));
}

void TestItemFile::name_that_is_no_utf8()
{
    QTemporaryDir dir;
    const QString path =
        vrk::testing::make_file_with_byte_name(dir.path(), "caf\xe9.plr", "first\r\n");
    // The byte 0xe9 followed by "." is not valid UTF-8, so the path as a QString has a replacement
    // character there and no longer names the file on disk.
    QVERIFY(path.contains(QChar::ReplacementCharacter));
    QFile file(path);
    const Status opened = open_for_reading(file);
    // Removed by its byte name before the checks, since a failing QVERIFY returns at once and
    // would skip the removal.
    vrk::testing::remove_file_with_byte_name(dir.path(), "caf\xe9.plr");
    QVERIFY(!opened);
    // The message has to name the path and the real cause; a bare "No such file" would mislead, as
    // the file does exist.
    QVERIFY2(opened.error().contains(path) &&
                 opened.error().contains(u"its name is not valid UTF-8"),
             qPrintable(opened.error()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestItemFile)
#include "test_item_file.moc"
