// Finding enemies.exe and photos.exe on this system, telling DOS, Windows and native programs
// apart, and running them the way the compiler expects: each script's bare file name twice,
// in their scripts' folders, with their output and exit status coming back.
#include "export/compiler_tools.h"
#include "export/dosbox_host.h"
#include "export/tool_batch.h"
#include "export/tool_run.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <algorithm>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vrk;
using vrk::testing::install_stand_in;
using vrk::testing::write_bytes;

Q_DECLARE_METATYPE(std::optional<vrk::ProgramKind>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// What the stand-in wrote: its working folder first, then its arguments.
QStringList logged(const QString& tool_path)
{
    QStringList lines =
        QString::fromLocal8Bit(vrk::testing::read_bytes(tool_path + QStringLiteral(".log")))
            .split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

// An MZ header of 0x40 bytes whose relocation table starts at `relocations` and whose newer
// header would be at `new_header`, followed by `rest`; its sizes fit the whole.
QByteArray mz_file(quint16 relocations, quint32 new_header, const QByteArray& rest)
{
    // Fields that are not set below stay zero, among them the relocation count at offset 6, so the
    // header claims no relocations wherever its table is said to start.
    QByteArray bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // An MZ header gives its image size as a count of 512-byte pages and the bytes used in the
    // last one. For the 24 bytes of pe_header() the whole is 64 + 24 = 88 bytes: 88 in the last
    // page and (88 + 511) / 512 = 1 page. With 600 bytes of rest it is 664: 152 in the last page
    // and 2 pages.
    const qsizetype size = bytes.size() + rest.size();
    bytes[2] = char((size % 512) & 0xFF);
    bytes[3] = char((size % 512) >> 8);
    // Just the low byte of the page count is written, so this helper describes files of up to 255
    // pages, 130560 bytes. A larger `rest` would need byte 5 as well.
    bytes[4] = char((size + 511) / 512);
    // The header size is counted in paragraphs of 16 bytes: 0x40 bytes are 4 paragraphs.
    bytes[8] = char(0x40 / 16);
    // The start of the relocation table, low byte first. By convention a value of 0x40 or more
    // announces a newer header whose offset stands at 0x3C; the tests use 0x1C and 0x1E for plain
    // DOS programs and 0x40 for the others.
    bytes[0x18] = char(relocations & 0xFF);
    bytes[0x19] = char(relocations >> 8);
    // The 32-bit offset of the newer header, low byte first: 0x1000 becomes the bytes 00 10 00 00.
    // It is counted from the start of the file, so 0x40 points at the first byte of `rest`.
    for (int i = 0; i < 4; ++i)
        bytes[0x3C + i] = char(new_header >> (8 * i));
    return bytes + rest;
}

// The PE signature and a COFF file header of 20 bytes in which only the machine field is filled: 4
// + 2 + 18 = 24 bytes. The length of the literal is given because it holds NUL bytes, at which a
// plain C string would end. Machine 0x14C is written as 4C 01.
QByteArray pe_header(quint16 machine)
{
    return QByteArray("PE\0\0", 4) + char(machine & 0xFF) + char(machine >> 8) +
           QByteArray(18, '\0');
}

// A Windows program for the search: a 32-bit PE file.
const QByteArray windows_program = mz_file(0x40, 0x40, pe_header(0x14C));
// A DOS program for the search.
const QByteArray dos_program = vrk::testing::small_dos_program();

// `bytes` with the 16-bit value at `offset` replaced.
QByteArray with_word(QByteArray bytes, int offset, quint16 value)
{
    // The array is a copy, so the shared sample programs stay as they are and calls can be nested
    // to change several fields. The value goes in low byte first, and both bytes must already lie
    // inside the array.
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
    return bytes;
}

// Runs every tool to its end; `said` gets the lines each one said.
void run_all(QList<CompilerTool> tools, std::vector<std::unique_ptr<ToolRun>>& runs,
             std::vector<QStringList>& said)
{
    // The vector gets its full size before any connection is made, and is not resized afterwards,
    // so the index that each lambda keeps stays valid. `said` is held by reference and has to live
    // for as long as the runs can still send lines.
    said.assign(tools.size(), {});
    // The runs are built first and started in a second pass without waiting in between, so the
    // tools run side by side. The list came by value, which is why its entries can be moved out.
    for (CompilerTool& tool : tools)
        runs.push_back(std::make_unique<ToolRun>(std::move(tool), start_process));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Connected before start(), so that a line said while the run is being started is not
        // lost.
        QObject::connect(runs[i].get(), &ToolRun::output_line,
                         [&said, i](const QString& line) { said[i].append(line); });
        runs[i]->start();
    }
    // A QTRY macro that times out records the failure and returns from the function it stands in.
    // That is this helper, so the caller's own statements still follow.
    for (const auto& run : runs) {
        QTRY_VERIFY_WITH_TIMEOUT(run->is_done(), 60000);
    }
}

} // namespace

// Qt Test calls the private slots as tests, and a slot ending in _data fills the table of rows for
// the test of the same name. init() runs before every row, so no row sees files that another one
// left. Helpers must stay outside the slots section, or they would be taken for tests.
class TestCompilerTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void program_kind_data();
    void program_kind();
    void dos_names_data();
    void dos_names();
    void device_names_are_refused_for_dos_and_windows_tools_data();
    void device_names_are_refused_for_dos_and_windows_tools();
    void search_data();
    void search();
    void names_with_blanks_are_one_argument();
    void missing_tool_is_told_and_the_other_still_found();
    void dos_tool_needs_dos_names_data();
    void dos_tool_needs_dos_names();
    void emulators_from_the_environment();
    void tools_run_in_their_scripts_folders_data();
    void tools_run_in_their_scripts_folders();
    void a_tool_is_given_only_the_script_just_written_data();
    void a_tool_is_given_only_the_script_just_written();
    void windows_program_runs_through_wine_data();
    void windows_program_runs_through_wine();
    void dos_program_runs_through_dosbox();
    void dos_run_ended_with_its_owner_leaves_nothing();
    void dosbox_without_an_exit_code_is_a_failure();
    void folder_with_control_characters_is_refused_data();
    void folder_with_control_characters_is_refused();
    void output_lines_data();
    void output_lines();
    void output_past_its_limit_is_counted();
    void dos_runner_is_its_source();
    void dead_run_folders_are_removed_data();
    void dead_run_folders_are_removed();
    void run_folder_is_its_own_and_goes();
    void temporary_folder_dosbox_cannot_take_data();
    void temporary_folder_dosbox_cannot_take();
    void time_limit_ends_a_tool();
    void stop_ends_a_tool();
    void wine_is_prepared_once_under_a_lock();
    void preparation_of_wine_is_ended_data();
    void preparation_of_wine_is_ended();
    void wine_messages_data();
    void wine_messages();
    void dos_output_read_leaves_the_disk();
    void whole_group_of_a_tool_ends_data();
    void whole_group_of_a_tool_ends();

private:
    // A batch of enemies.exe alone, a Windows program, through the stand-in wine in path1;
    // `launches` gets what it starts.
    std::unique_ptr<ToolBatch> windows_batch(QList<ProgramLaunch>& launches)
    {
        // compiler_tools() returns enemies.exe first and photos.exe second. The fixture for these
        // tests holds no photos.exe, so the second entry is dropped to keep its search error out
        // of the batch.
        QList<CompilerTool> tools =
            compiler_tools(folder(QStringLiteral("work/cup.trn")),
                           folder(QStringLiteral("work/cup.pic")), search_in_fixture());
        tools.removeLast();
        // The launcher notes each launch before handing it on to start_process, so the list also
        // shows launches that the batch makes for itself, such as wineboot. It is held by
        // reference, so the caller declares the list before the batch and thereby destroys it
        // after.
        return std::make_unique<ToolBatch>(tools, [&launches](const ProgramLaunch& launch) {
            launches.append(launch);
            return start_process(launch);
        });
    }
    void make_windows_tool()
    {
        write_bytes(folder(QStringLiteral("work/enemies.exe")), windows_program);
        write_bytes(folder(QStringLiteral("work/cup.trn")), "TOURNAMENT PIC=\r\n");
        install_stand_in(folder(QStringLiteral("path1/wine")));
    }

    // Only puts the path together; nothing is created. Tests that need more folders than init()
    // makes have to create them.
    QString folder(const QString& name) const { return m_dir->filePath(name); }
    ToolSearch search_in_fixture() const
    {
        // The emulator programs are left unset here, so dosbox and wine are looked for in the two
        // PATH folders of the fixture and an installed copy on the machine cannot slip in. Tests
        // that want a certain DOSBox set dosbox_program afterwards.
        ToolSearch search;
        search.working_directory = folder(QStringLiteral("work"));
        search.editor_directory = folder(QStringLiteral("editor"));
        search.path_variable =
            folder(QStringLiteral("path1")) + u':' + folder(QStringLiteral("path2"));
        return search;
    }

    // Owns the fixture of the current row. QTemporaryDir deletes its folder with everything in it
    // when it is destroyed, which happens when init() puts the next one in its place.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Two batches share one wine prefix that does not exist yet. The first has to run wineboot while
// the second waits, and the second must then find the prefix ready and go straight to its tool.
// The launch lists give the proof: two entries for the first batch, one for the second.
void TestCompilerTools::wine_is_prepared_once_under_a_lock()
{
    const QString prefix = folder(QStringLiteral("prefix"));
    qputenv("WINEPREFIX", prefix.toLocal8Bit());
    // The guard unsets the variable on every way out, including the early return that a failing
    // QCOMPARE makes. Otherwise later tests would work with a prefix in a folder that has been
    // deleted.
    const auto restore = qScopeGuard([] { qunsetenv("WINEPREFIX"); });
    make_windows_tool();
    const QString wine = folder(QStringLiteral("path1/wine"));
    vrk::testing::make_stand_in_sleep(wine, 2);
    QList<ProgramLaunch> first_launches;
    QList<ProgramLaunch> second_launches;
    const std::unique_ptr<ToolBatch> first = windows_batch(first_launches);
    const std::unique_ptr<ToolBatch> second = windows_batch(second_launches);
    QStringList preparing;
    QStringList host_lines;
    QStringList output;
    // The preparing signal comes from inside start(), as the comparison right after that call
    // shows, so a connection made later would miss it.
    QObject::connect(first.get(), &ToolBatch::preparing,
                     [&preparing](const QString& what) { preparing.append(what); });
    QObject::connect(first.get(), &ToolBatch::host_line,
                     [&host_lines](int, const QString& line) { host_lines.append(line); });
    QObject::connect(first.get(), &ToolBatch::output_line,
                     [&output](int, const QString& line) { output.append(line); });
    // Once the first tool runs, the prefix is what wine made of it.
    QObject::connect(first.get(), &ToolBatch::tool_started, [&prefix] {
        QDir().mkpath(prefix);
        write_bytes(prefix + QStringLiteral("/system.reg"), "WINE REGISTRY Version 2\n");
    });

    first->start();
    QCOMPARE(preparing, QStringList{"Preparing wine (first use)..."});
    QVERIFY(first->is_preparing());
    // wineboot has been launched by the time start() returns; the tool itself follows once the
    // event loop runs, inside the waits below.
    QCOMPARE(first_launches.size(), 1);
    QCOMPARE(first_launches[0].program, wine);
    QCOMPARE(first_launches[0].arguments, (QStringList{"wineboot", "--init"}));
    // Another editor or vrk-export waits for the lock; it starts nothing meanwhile.
    second->start();
    QVERIFY(second->is_preparing());
    QTRY_VERIFY_WITH_TIMEOUT(first->is_done(), 30000);
    QVERIFY2(!first->run(0).outcome().failed(), qPrintable(first->run(0).outcome().text()));
    QCOMPARE(first_launches.size(), 2);
    // Everything wineboot said is the host's; the tool's output is the tool's own.
    QVERIFY2(host_lines.contains(u"arg=wineboot"), qPrintable(host_lines.join(u'\n')));
    QVERIFY2(output.contains(u"arg=cup.trn") && !output.contains(u"arg=wineboot"),
             qPrintable(output.join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(second->is_done(), 30000);
    // The prefix was ready once the lock was free: the second ran its tool, no wineboot.
    QCOMPARE(second_launches.size(), 1);
    // Wine gets the path of the tool as its first argument. value(0) gives an empty string if
    // there are no arguments, so the comparison would fail with a message and not with an
    // assertion.
    QCOMPARE(second_launches[0].arguments.value(0), folder(QStringLiteral("work/enemies.exe")));
    QVERIFY2(!second->run(0).outcome().failed(), qPrintable(second->run(0).outcome().text()));
}

// The column time_limit has two uses: it is passed to set_time_limit(), and a value of 0 also
// tells the test to call stop() itself. Limits are in milliseconds, so 300 reads as 0.3 s in the
// text.
void TestCompilerTools::preparation_of_wine_is_ended_data()
{
    QTest::addColumn<int>("time_limit"); // 0: stop() ends it
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("told");
    QTest::newRow("stop()") << 0 << int(ToolOutcome::End::Stopped) << "was stopped after 0.0 s";
    // The tool's limit bounds wine's preparation as well.
    QTest::newRow("time limit")
        << 300 << int(ToolOutcome::End::TimedOut)
        << "was ended at its time limit of 0.3 s while wine was being prepared (first use), "
           "before it started";
}

// Ends a batch that is still at wineboot, once by stop() and once by the limit. The tool's outcome
// has to say so although the tool was not launched.
void TestCompilerTools::preparation_of_wine_is_ended()
{
    QFETCH(int, time_limit);
    QFETCH(int, end);
    QFETCH(QString, told);
    qputenv("WINEPREFIX", folder(QStringLiteral("prefix")).toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("WINEPREFIX"); });
    make_windows_tool();
    // The preparation would take 60 seconds by itself. Finishing within the 10 seconds allowed
    // below can therefore only come from the stop or the limit, not from wineboot running to its
    // end.
    vrk::testing::make_stand_in_sleep(folder(QStringLiteral("path1/wine")), 60);
    QList<ProgramLaunch> launches;
    const std::unique_ptr<ToolBatch> batch = windows_batch(launches);
    batch->set_time_limit(time_limit);
    QSignalSpy finished(batch.get(), &ToolBatch::finished);
    batch->start();
    QVERIFY(batch->is_preparing());
    QElapsedTimer clock;
    clock.start();
    if (time_limit == 0)
        batch->stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(clock.elapsed() < 10000);
    // The end is compared as an int because it travels through the test table in an int column.
    QCOMPARE(int(batch->run(0).outcome().end), end);
    QCOMPARE(batch->run(0).outcome().text(), told);
    // Only wineboot was started; the tool never was.
    QCOMPARE(launches.size(), 1);
    // The batch may report that it has finished while the preparation is still being wound up, so
    // this is waited for and not checked at once.
    QTRY_VERIFY(!batch->is_preparing());
}

void TestCompilerTools::wine_messages_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("wine_s");
    QTest::newRow("wine:") << "wine: configuration in L\"/x\" has been updated." << true;
    QTest::newRow("thread, fixme") << "0123:fixme:ole:thing stub" << true;
    QTest::newRow("err") << "err:rpc:I_RpcReceive we got fault packet" << true;
    QTest::newRow("warn") << "warn:file:x" << true;
    QTest::newRow("trace") << "00ab:trace:seh:x" << true;
    QTest::newRow("the tool's") << "ENEMIES: 12 pilots compiled" << false;
    // Starts with the letters of "err" but goes on with "or:", so a check for the bare prefix
    // without its colon would wrongly take this line away from the tool.
    QTest::newRow("the tool's, with a colon") << "error: no such pilot" << false;
    QTest::newRow("wine in the middle") << "compiled under wine: fine" << false;
}

void TestCompilerTools::wine_messages()
{
    QFETCH(QString, line);
    QFETCH(bool, wine_s);
    QCOMPARE(is_wine_message(line), wine_s);
}

// Gives each row a new, empty tree: "work" and "editor" for the working and editor folders of the
// search, "path1" and "path2" for PATH. Replacing the pointer deletes the tree of the row before.
void TestCompilerTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"work", "editor", "path1", "path2"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(name));
}

// Each row is a file's bytes and its run bit with the expected kind, or with the start of the
// expected error. The rows go from well-formed programs through newer headers that are cut or
// misplaced to MZ headers that contradict the file, and then to files without MZ.
void TestCompilerTools::program_kind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<std::optional<ProgramKind>>("kind"); // nothing: no program
    QTest::addColumn<QString>("problem");

    const std::optional<ProgramKind> dos = ProgramKind{ToolKind::Dos, false};
    const std::optional<ProgramKind> windows = ProgramKind{ToolKind::Windows, false};
    const std::optional<ProgramKind> none;
    const QString not_marked = QStringLiteral("is neither marked as a program nor a DOS/Windows");
    const QString too_short = QStringLiteral("is not a program: it starts with \"MZ\" but is too "
                                             "short");
    const QString beyond = QStringLiteral("is not a program: its \"MZ\" header does not fit the "
                                          "file");
    QTest::newRow("pure DOS, small") << dos_program << false << dos << "";
    // A complete PE header lies where 0x3C points, yet the relocation offset of 0x1C is below
    // 0x40. The pointer therefore does not count and the file stays a DOS program.
    QTest::newRow("pure DOS, old relocation offset")
        << mz_file(0x1C, 0x40, pe_header(0x14C)) << false << dos << "";
    // The run bit does not make a file with an MZ header a native program; the header decides.
    QTest::newRow("pure DOS, run bit")
        << mz_file(0x1E, 0, QByteArray(100, 'x')) << true << dos << "";
    // The inner helper makes a file of 664 bytes. The two replaced words then claim 1 page with
    // 0x80 bytes used, an image of 128 bytes, which leaves 536 bytes behind it. A file may be
    // longer than its image; only the opposite is refused.
    QTest::newRow("pure DOS with overlay data after the image")
        << with_word(with_word(mz_file(0x1C, 0, QByteArray(600, 'x')), 2, 0x80), 4, 1) << false
        << dos << "";
    QTest::newRow("PE 32-bit") << mz_file(0x40, 0x40, pe_header(0x14C)) << false << windows << "";
    // The 0x40 zero bytes push the PE header to 0x80, so the offset really has to be read from
    // 0x3C and not assumed to follow the MZ header. Machine 0x8664 is what sets the 64-bit flag.
    QTest::newRow("PE 64-bit") << mz_file(0x40, 0x80, QByteArray(0x40, '\0') + pe_header(0x8664))
                               << true << std::optional(ProgramKind{ToolKind::Windows, true}) << "";
    // The signature alone settles the kind. With the machine field missing the program is taken as
    // a 32-bit one.
    QTest::newRow("PE signature cut short")
        << mz_file(0x40, 0x40, QByteArray("PE\0\0", 4)) << false << windows << "";
    // NE is the header of 16-bit Windows programs, so it counts as Windows, while LE in the next
    // row stays with DOS.
    QTest::newRow("NE") << mz_file(0x40, 0x40, QByteArray("NE\x05\x0a", 4)) << false << windows
                        << "";
    QTest::newRow("LE") << mz_file(0x40, 0x40, QByteArray("LE\0\0", 4)) << false << dos << "";
    // The offset 0x1000 is 4096 in a file of 88 bytes. A newer header that cannot be read is no
    // error; the file falls back to being a DOS program.
    QTest::newRow("new header past the end")
        << mz_file(0x40, 0x1000, pe_header(0x14C)) << false << dos << "";
    // The file is exactly 0x40 bytes long, so the offset points one past its last byte and no
    // signature can be read there. This is the boundary case of the row above.
    QTest::newRow("new header at the very end") << mz_file(0x40, 0x40, {}) << false << dos << "";
    // Cut or contradicting headers would leave DOSBox hanging or running something else.
    QTest::newRow("only MZ") << QByteArray("MZ") << false << none << too_short;
    QTest::newRow("only MZ, run bit") << QByteArray("MZ") << true << none << too_short;
    QTest::newRow("header cut short")
        << QByteArray("MZ\x90\0\3\0\0\0\4\0", 10) << false << none << too_short;
    // The fixed part of an MZ header takes 0x1C bytes, so this file is one byte short of having
    // its fields read at all.
    QTest::newRow("header cut at 0x1B bytes")
        << dos_program.left(0x1B) << false << none << too_short;
    // The header was written for 64 + 2000 = 2064 bytes, which is 5 pages with 16 bytes in the
    // last. The 0x30 bytes left are enough for the fixed part, so the file gets past the length
    // check and fails on its claimed size.
    QTest::newRow("real header cut at 0x30 bytes")
        << mz_file(0x1C, 0, QByteArray(2000, 'x')).left(0x30) << false << none << beyond;
    // Forty pages mean an image of more than 39 * 512 = 19968 bytes, far beyond the small program.
    QTest::newRow("pages beyond the file")
        << with_word(dos_program, 4, 40) << false << none << beyond;
    // With no pages there is no image at all, not even room for the header.
    QTest::newRow("no pages") << with_word(dos_program, 4, 0) << false << none << beyond;
    // The last page cannot use more bytes than a page has, so 600 is a contradiction whatever the
    // page count says.
    QTest::newRow("last page over 512 bytes")
        << with_word(dos_program, 2, 600) << false << none << beyond;
    // 0x10 paragraphs are a header of 256 bytes, more than the whole image that the size fields
    // describe.
    QTest::newRow("header larger than the image")
        << with_word(dos_program, 8, 0x10) << false << none << beyond;
    // One paragraph is 16 bytes, less than the 0x1C bytes of the fixed part.
    QTest::newRow("header smaller than its fixed part")
        << with_word(dos_program, 8, 1) << false << none << beyond;
    // A relocation entry takes 4 bytes, so 0x100 of them need 1024 bytes, and the table would run
    // past the end of the file.
    QTest::newRow("relocations beyond the file")
        << with_word(dos_program, 6, 0x100) << false << none << beyond;
    // The header claims 88 bytes and 48 are there. The run bit is set and still does not turn the
    // broken file into a native program.
    QTest::newRow("PE file whose DOS header is cut")
        << mz_file(0x40, 0x40, pe_header(0x14C)).left(0x30) << true << none << beyond;
    // Without MZ the run bit is enough: scripts and ELF files alike get the default ProgramKind,
    // the one for programs that are started directly.
    QTest::newRow("no MZ, run bit")
        << QByteArray("#!/bin/sh\necho hi\n") << true << std::optional(ProgramKind{}) << "";
    // The literal is split because a hex escape takes in every hex digit that follows: "\x7fELF"
    // would read the E as part of the number. The length of 7 counts the byte 0x7F, the three
    // letters and three more bytes.
    QTest::newRow("ELF, run bit") << QByteArray("\x7f"
                                                "ELF\2\1\1",
                                                7)
                                  << true << std::optional(ProgramKind{}) << "";
    QTest::newRow("no MZ, no run bit") << QByteArray("echo hi\n") << false << none << not_marked;
    QTest::newRow("empty, no run bit") << QByteArray() << false << none << not_marked;
    QTest::newRow("mz in small letters")
        << QByteArray("mz\x90\0", 4) << false << none << not_marked;
}

// Feeds the bytes through a QBuffer, so no file is written and the run bit is a plain argument.
void TestCompilerTools::program_kind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, executable);
    QFETCH(std::optional<ProgramKind>, kind);
    QFETCH(QString, problem);
    QBuffer file(&bytes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The qualification is needed: inside the class the bare name means this test slot, which
    // hides the function under test.
    const Result<ProgramKind> found = vrk::program_kind(file, executable);
    // Returns on a mismatch, so below this line value() is read only for a success and error()
    // only for a failure.
    QCOMPARE(found.ok(), kind.has_value());
    if (kind) {
        QCOMPARE(int(found.value().kind), int(kind->kind));
        QCOMPARE(found.value().is_64_bit, kind->is_64_bit);
    } else {
        QVERIFY2(found.error().startsWith(problem), qPrintable(found.error()));
    }
}

// Each row has a name, a piece of the expected complaint and the expected suggestion. Good names
// have a suggestion too: the name itself in capitals.
void TestCompilerTools::dos_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // empty: a DOS name
    QTest::addColumn<QString>("suggestion");

    QTest::newRow("CUP.TRN") << "CUP.TRN"
                             << ""
                             << "CUP.TRN";
    QTest::newRow("small letters") << "cup.pic"
                                   << ""
                                   << "CUP.PIC";
    QTest::newRow("no extension") << "FACES"
                                  << ""
                                  << "FACES";
    QTest::newRow("8 and 3") << "TOURNAME.TRN"
                             << ""
                             << "TOURNAME.TRN";
    // The part before the dot is exactly 8 characters and the part after it exactly 3, so this row
    // tests both length limits along with the marks.
    QTest::newRow("marks") << "A!#$%&'(.)-@"
                           << ""
                           << "A!#$%&'(.)-@";
    QTest::newRow("more marks") << "^_{}~.1"
                                << ""
                                << "^_{}~.1";
    QTest::newRow("blank") << "My Cup.trn"
                           << "contains a blank"
                           << "MYCUP.TRN";
    // "tournament" has 10 characters and is cut to its first 8, giving TOURNAME. The extension is
    // kept.
    QTest::newRow("long") << "tournament.trn"
                          << "more than 8 characters before the dot"
                          << "TOURNAME.TRN";
    QTest::newRow("long without extension") << "tournament"
                                            << "more than 8 characters"
                                            << "TOURNAME";
    // The last dot is the one that separates the extension. The earlier one is dropped, so "a" and
    // "b" join to AB and "c" remains after the dot.
    QTest::newRow("two dots") << "a.b.c"
                              << "more than one dot"
                              << "AB.C";
    QTest::newRow("long extension") << "CUP.TRNX"
                                    << "more than 3 characters after the dot"
                                    << "CUP.TRN";
    // A letter that DOS names cannot hold is left out and not replaced by a similar one, so
    // "Pokal-ö" becomes "POKAL-".
    QTest::newRow("other letter") << QString::fromUtf8("Pokal-ö.trn")
                                  << QString::fromUtf8("contains \"ö\"") << "POKAL-.TRN";
    QTest::newRow("plus") << "a+b.trn"
                          << "contains \"+\""
                          << "AB.TRN";
    // Nothing is left to build a name from, so CUP takes its place before the kept extension.
    QTest::newRow("nothing before the dot") << ".trn"
                                            << "nothing before its dot"
                                            << "CUP.TRN";
    QTest::newRow("final dot") << "CUP."
                               << "ends with a dot"
                               << "CUP";
    // DOS opens the device, whatever the extension and the case.
    const QString device = QStringLiteral("is named like the device");
    // The suggestion appends an underscore to the part before the dot, since a different extension
    // alone would still open the device.
    QTest::newRow("CON.TRN") << "CON.TRN" << device + " CON (the console)"
                             << "CON_.TRN";
    QTest::newRow("nul.pic") << "nul.pic" << device + " NUL (the empty device)"
                             << "NUL_.PIC";
    QTest::newRow("NUL") << "NUL" << device + " NUL"
                         << "NUL_";
    QTest::newRow("Prn.x") << "Prn.x" << device + " PRN (the printer)"
                           << "PRN_.X";
    QTest::newRow("aux.trn") << "aux.trn" << device + " AUX"
                             << "AUX_.TRN";
    // The dollar sign belongs to the device's name. With the underscore the name has 7 characters
    // and still fits into 8.
    QTest::newRow("CLOCK$.PIC") << "CLOCK$.PIC" << device + " CLOCK$ (the clock)"
                                << "CLOCK$_.PIC";
    QTest::newRow("com1.trn") << "com1.trn" << device + " COM1 (a serial port)"
                              << "COM1_.TRN";
    QTest::newRow("LPT9") << "LPT9" << device + " LPT9 (a printer port)"
                          << "LPT9_";
    // Only those: near names are files.
    QTest::newRow("COM0") << "COM0.TRN"
                          << ""
                          << "COM0.TRN";
    QTest::newRow("LPT10") << "LPT10"
                           << ""
                           << "LPT10";
    QTest::newRow("CONS") << "cons.trn"
                          << ""
                          << "CONS.TRN";
    // The device must be the whole part before the dot. The blank is the complaint here, and
    // without it the name is CONCUP, an ordinary file.
    QTest::newRow("a device in a long name") << "con cup.trn"
                                             << "contains a blank"
                                             << "CONCUP.TRN";
    // Taking the blanks out leaves NUL, so the suggestion has to be checked for devices after the
    // other repairs and not before them. Here that adds the underscore.
    QTest::newRow("suggestion would be a device") << "N U L.pic"
                                                  << "contains a blank"
                                                  << "NUL_.PIC";
}

// Four pairs of names for each of the three kinds make 12 rows. In some pairs just one script is
// named like a device, which shows that one bad name is enough to hold back both tools.
void TestCompilerTools::device_names_are_refused_for_dos_and_windows_tools_data()
{
    QTest::addColumn<QString>("kind"); // of both tools: "dos", "windows" or "native"
    QTest::addColumn<QString>("tournament_script");
    QTest::addColumn<QString>("photo_script");
    for (const char* kind : {"dos", "windows", "native"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s: NUL.TRN, NUL.PIC", kind) << k << "NUL.TRN"
                                                    << "NUL.PIC";
        QTest::addRow("%s: con.trn, cup.pic", kind) << k << "con.trn"
                                                    << "cup.pic";
        QTest::addRow("%s: CUP.TRN, LPT1", kind) << k << "CUP.TRN"
                                                 << "LPT1";
        QTest::addRow("%s: cup.trn, com9.pic", kind) << k << "cup.trn"
                                                     << "com9.pic";
    }
}

// DOS and Windows tools must be refused with a message that offers another name; native tools take
// the same names without complaint.
void TestCompilerTools::device_names_are_refused_for_dos_and_windows_tools()
{
    QFETCH(QString, kind);
    QFETCH(QString, tournament_script);
    QFETCH(QString, photo_script);
    for (const char* tool : {"work/enemies.exe", "work/photos.exe"}) {
        const QString path = folder(QString::fromLatin1(tool));
        if (kind == u"dos")
            write_bytes(path, dos_program);
        else if (kind == u"windows")
            write_bytes(path, windows_program);
        else
            install_stand_in(path);
    }
    // Both emulators are there in every row, so a refusal cannot come from a missing dosbox or
    // wine.
    install_stand_in(folder(QStringLiteral("path1/dosbox")));
    install_stand_in(folder(QStringLiteral("path1/wine")));
    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/") + tournament_script),
                       folder(QStringLiteral("work/") + photo_script), search_in_fixture());
    if (kind == u"native") {
        // A program of this system opens a file of any of those names.
        for (const CompilerTool& tool : tools)
            QVERIFY(tool.found.ok());
        return;
    }
    for (const CompilerTool& tool : tools) {
        // Both: the tournament script names the photo script.
        QVERIFY(!tool.found.ok());
        const QString& message = tool.found.error();
        QVERIFY2(message.contains(u"is named like the device"), qPrintable(message));
        QVERIFY2(message.contains(u"a name such as "), qPrintable(message));
        QVERIFY2(message.contains(u"were not started"), qPrintable(message));
    }
    // Nothing runs, and nothing is told a success.
    ToolBatch batch(tools, start_process);
    // With no tool to launch the batch is done before start() returns, so the next line needs no
    // wait.
    batch.start();
    QVERIFY(batch.is_done());
    QVERIFY(!batch.all_well());
    for (int tool = 0; tool < batch.size(); ++tool)
        QCOMPARE(int(batch.run(tool).outcome().end), int(ToolOutcome::End::NotRun));
    QVERIFY(!QFile::exists(folder(QStringLiteral("path1/dosbox.log"))));
    QVERIFY(!QFile::exists(folder(QStringLiteral("path1/wine.log"))));
}

// Besides the expected texts this checks that the complaint quotes the name as the user wrote it
// and that every suggestion in the table passes the same check. That last part would catch a
// repair which creates a new problem.
void TestCompilerTools::dos_names()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QFETCH(QString, suggestion);
    const Status checked = check_dos_name(name);
    QCOMPARE(checked.ok(), problem.isEmpty());
    if (!checked.ok()) {
        QVERIFY2(checked.error().contains(problem), qPrintable(checked.error()));
        QVERIFY2(checked.error().contains(QStringLiteral("\"%1\"").arg(name)),
                 qPrintable(checked.error()));
    }
    QCOMPARE(dos_name_suggestion(name), suggestion);
    QVERIFY(check_dos_name(suggestion).ok());
}

// An empty tool column means that the search must fail, and only then is the problem column looked
// at. The rows settle the order of the folders, the spelling of file names, the choice of emulator
// and what happens when the emulator is missing.
void TestCompilerTools::search_data()
{
    // Files as "folder/name=kind": run (run bit), dos (DOS program without run bit), win
    // (Windows program), text (an ordinary file), dir (a folder of that name).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("tool"); // relative to the fixture; empty: not found
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host"); // relative to the fixture
    QTest::addColumn<QString>("problem");

    const int direct = int(ToolKind::Direct);
    const int dos = int(ToolKind::Dos);
    const int windows = int(ToolKind::Windows);
    QTest::newRow("working folder")
        << QStringList{"work/enemies.exe=run"} << "work/enemies.exe" << direct << ""
        << "";
    QTest::newRow("editor folder")
        << QStringList{"editor/enemies.exe=run"} << "editor/enemies.exe" << direct << ""
        << "";
    QTest::newRow("second PATH folder")
        << QStringList{"path2/enemies.exe=run"} << "path2/enemies.exe" << direct << ""
        << "";
    // The folders are searched in the order working folder, editor folder, PATH. This row and the
    // next put a second copy into PATH to show that it loses.
    QTest::newRow("working folder before PATH")
        << QStringList{"path1/enemies.exe=run", "work/enemies.exe=run"} << "work/enemies.exe"
        << direct << ""
        << "";
    QTest::newRow("editor folder before PATH")
        << QStringList{"path1/enemies.exe=run", "editor/enemies.exe=run"} << "editor/enemies.exe"
        << direct << ""
        << "";
    QTest::newRow("DOS-era capitals")
        << QStringList{"path1/ENEMIES.EXE=run"} << "path1/ENEMIES.EXE" << direct << ""
        << "";
    QTest::newRow("mixed case") << QStringList{"work/Enemies.Exe=run"} << "work/Enemies.Exe"
                                << direct << ""
                                << "";
    // File names are matched without regard to case, so a folder on this system can hold two
    // matches. The spelling in small letters wins.
    QTest::newRow("exact spelling first")
        << QStringList{"work/ENEMIES.EXE=run", "work/enemies.exe=run"} << "work/enemies.exe"
        << direct << ""
        << "";
    QTest::newRow("DOS program through DOSBox")
        << QStringList{"work/enemies.exe=dos", "path2/dosbox=run"} << "work/enemies.exe" << dos
        << "path2/dosbox"
        << "";
    // The run bit alone must not send a DOS program straight to the system; its MZ header still
    // leads it to DOSBox.
    QTest::newRow("DOS program with run bit through DOSBox")
        << QStringList{"work/enemies.exe=dos+run", "path1/dosbox=run"} << "work/enemies.exe" << dos
        << "path1/dosbox"
        << "";
    // Both emulators are present, so the choice has to follow from the program's header and not
    // from what happens to be installed.
    QTest::newRow("Windows program through wine")
        << QStringList{"path1/ENEMIES.EXE=win", "path2/wine=run", "path2/dosbox=run"}
        << "path1/ENEMIES.EXE" << windows << "path2/wine"
        << "";
    // A program that cannot run for want of its emulator does not end the search, and a later
    // folder with a runnable copy is used. The wine in PATH is no help to a DOS program.
    QTest::newRow("DOS program without DOSBox, later one runs")
        << QStringList{"work/enemies.exe=dos", "path2/enemies.exe=run", "path2/wine=run"}
        << "path2/enemies.exe" << direct << ""
        << "";
    QTest::newRow("DOS program without DOSBox")
        << QStringList{"work/ENEMIES.EXE=dos", "path1/wine=run"} << "" << 0 << ""
        << "is a DOS program, which runs through DOSBox, but there is no \"dosbox\" in PATH. "
           "Install DOSBox with: apt install dosbox";
    QTest::newRow("Windows program without wine")
        << QStringList{"work/enemies.exe=win", "path1/dosbox=run"} << "" << 0 << ""
        << "is a Windows program, which runs through wine, but there is no \"wine\" in PATH. "
           "Install wine with: apt install wine";
    // An emulator in PATH has to carry the run bit; a plain file named dosbox counts as none.
    QTest::newRow("dosbox without run bit")
        << QStringList{"work/enemies.exe=dos", "path1/dosbox=text"} << "" << 0 << ""
        << "no \"dosbox\" in PATH";
    QTest::newRow("ordinary file") << QStringList{"work/enemies.exe=text"} << "" << 0 << ""
                                   << "is neither marked as a program nor a DOS/Windows program";
    // A folder with the tool's name is passed over as if nothing were there, so the message is
    // "not found" and not a complaint about its contents.
    QTest::newRow("folder of that name") << QStringList{"work/enemies.exe=dir"} << "" << 0 << ""
                                         << "enemies.exe was not found";
    QTest::newRow("nowhere") << QStringList{"work/photos.exe=run"} << "" << 0 << ""
                             << "enemies.exe was not found";
}

// Lays out the files of the row, searches for enemies.exe and compares either the found path, kind
// and emulator or the error.
void TestCompilerTools::search()
{
    QFETCH(QStringList, files);
    QFETCH(QString, tool);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(QString, problem);

    for (const QString& file : files) {
        const QString path = folder(file.section(u'=', 0, 0));
        const QString what = file.section(u'=', 1);
        if (what == u"run") {
            install_stand_in(path);
        } else if (what == u"dir") {
            QDir().mkpath(path);
        } else {
            // Matched by the start of the word, so "dos" and "dos+run" write the same program and
            // differ in the run bit that is set below.
            write_bytes(path, what.startsWith(u"dos")   ? dos_program
                              : what.startsWith(u"win") ? windows_program
                                                        : QByteArray("echo hi\n"));
            if (what.endsWith(u"+run"))
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        }
    }

    const Result<FoundTool> found = find_tool(enemies_tool, search_in_fixture());
    if (tool.isEmpty()) {
        QVERIFY(!found.ok());
        QVERIFY2(found.error().contains(problem), qPrintable(found.error()));
        QVERIFY2(found.error().contains(u"enemies.exe"), qPrintable(found.error()));
        // The user learns where to put the tool.
        for (const char* searched : {"work", "editor", "path1", "path2"})
            QVERIFY2(found.error().contains(folder(QString::fromLatin1(searched))),
                     qPrintable(found.error()));
        return;
    }
    // The message is built before the check is made, and error() may be asked for only after a
    // failure, hence the condition inside it.
    QVERIFY2(found.ok(), qPrintable(found.ok() ? QString() : found.error()));
    QCOMPARE(found.value().path, folder(tool));
    QCOMPARE(int(found.value().kind.kind), kind);
    // folder() of an empty name would not be empty, so a tool without an emulator is compared with
    // an empty string directly.
    QCOMPARE(found.value().host, host.isEmpty() ? QString() : folder(host));
}

// Blanks must not split an argument: each list holds two entries, the same bare file name twice,
// without quotes or folder. The two scripts lie in different folders, so the working folder has to
// come from each script and not from the search.
void TestCompilerTools::names_with_blanks_are_one_argument()
{
    install_stand_in(folder(QStringLiteral("path1/enemies.exe")));
    install_stand_in(folder(QStringLiteral("path1/photos.exe")));
    ToolSearch search = search_in_fixture();
    search.working_directory = folder(QStringLiteral("editor"));
    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/my tour.trn")),
                       folder(QStringLiteral("editor/my photos")), search);
    QCOMPARE(tools.size(), 2);
    QCOMPARE(tools[0].name, enemies_tool);
    QCOMPARE(tools[0].found.value().path, folder(QStringLiteral("path1/enemies.exe")));
    QCOMPARE(tools[0].arguments, (QStringList{"my tour.trn", "my tour.trn"}));
    QCOMPARE(tools[1].name, photos_tool);
    QCOMPARE(tools[1].found.value().path, folder(QStringLiteral("path1/photos.exe")));
    QCOMPARE(tools[1].arguments, (QStringList{"my photos", "my photos"}));
    // Each in its own script's folder.
    QCOMPARE(tools[0].working_directory, folder(QStringLiteral("work")));
    QCOMPARE(tools[1].working_directory, folder(QStringLiteral("editor")));
}

// A search that fails is kept in its own entry of the list. The list still has two entries in
// their usual order, so callers can go by the index.
void TestCompilerTools::missing_tool_is_told_and_the_other_still_found()
{
    install_stand_in(folder(QStringLiteral("work/photos.exe")));
    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/a.trn")), folder(QStringLiteral("work/a.pic")),
                       search_in_fixture());
    QCOMPARE(tools.size(), 2);
    QVERIFY(!tools[0].found.ok());
    QVERIFY(tools[0].found.error().startsWith(QStringLiteral("enemies.exe was not found")));
    QCOMPARE(tools[1].found.value().path, folder(QStringLiteral("work/photos.exe")));
}

// The told column lists pieces that must all appear in the one message. In the row with two bad
// names both complaints and both suggestions are expected together, so the user need not fix them
// one after the other.
void TestCompilerTools::dos_tool_needs_dos_names_data()
{
    QTest::addColumn<QString>("tournament_script");
    QTest::addColumn<QString>("photo_script");
    QTest::addColumn<QStringList>("told"); // empty: both run

    QTest::newRow("DOS names, in capitals") << "cup.trn"
                                            << "Faces" << QStringList{};
    QTest::newRow("long tournament script name")
        << "My Cup.trn"
        << "cup.pic"
        << QStringList{"tournament script's name \"My Cup.trn\" contains a blank", "MYCUP.TRN"};
    QTest::newRow("long photo script name")
        << "cup.trn"
        << "tournament photos.pic"
        << QStringList{"photo script's name \"tournament photos.pic\"", "TOURNAME.PIC"};
    QTest::newRow("both") << "tournament.trn"
                          << "a.b.c"
                          << QStringList{
                                 "\"tournament.trn\" has more than 8 characters before the dot",
                                 "TOURNAME.TRN", "\"a.b.c\" has more than one dot", "AB.C"};
}

// Mixes a DOS enemies.exe with a native photos.exe to show that the rule for short names goes by
// the kind of each tool.
void TestCompilerTools::dos_tool_needs_dos_names()
{
    QFETCH(QString, tournament_script);
    QFETCH(QString, photo_script);
    QFETCH(QStringList, told);
    // enemies.exe is a DOS program, photos.exe a native one.
    write_bytes(folder(QStringLiteral("work/ENEMIES.EXE")), dos_program);
    install_stand_in(folder(QStringLiteral("work/photos.exe")));
    install_stand_in(folder(QStringLiteral("path1/dosbox")));

    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/") + tournament_script),
                       folder(QStringLiteral("work/") + photo_script), search_in_fixture());
    QCOMPARE(tools.size(), 2);
    // The native tool takes any name, as it is.
    QVERIFY(tools[1].found.ok());
    QCOMPARE(tools[1].arguments, (QStringList{photo_script, photo_script}));
    if (told.isEmpty()) {
        QVERIFY(tools[0].found.ok());
        QCOMPARE(int(tools[0].found.value().kind.kind), int(ToolKind::Dos));
        // DOS sees the names in capitals, so the arguments are changed to what the tool will find
        // in its folder.
        QCOMPARE(tools[0].arguments,
                 (QStringList{tournament_script.toUpper(), tournament_script.toUpper()}));
        return;
    }
    // The refusal also comes when just the photo script has a bad name. The tournament script
    // names the photo script, so a DOS enemies.exe would meet that name as well.
    QVERIFY(!tools[0].found.ok());
    const QString& message = tools[0].found.error();
    QVERIFY2(message.contains(folder(QStringLiteral("work/ENEMIES.EXE"))), qPrintable(message));
    QVERIFY2(message.contains(u"DOS programs see only short file names"), qPrintable(message));
    QVERIFY2(message.contains(u"The scripts are written"), qPrintable(message));
    for (const QString& part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
}

// VRK_DOSBOX and VRK_WINE name the emulators and VRK_DOSBOX_WINDOW asks for a visible window. They
// are read once, in from_environment(); unsetting them right after shows that the search keeps
// what it read.
void TestCompilerTools::emulators_from_the_environment()
{
    const QString dosbox = folder(QStringLiteral("editor/my dosbox"));
    install_stand_in(dosbox);
    qputenv("VRK_DOSBOX", dosbox.toLocal8Bit());
    qputenv("VRK_WINE", folder(QStringLiteral("editor/missing wine")).toLocal8Bit());
    qputenv("VRK_DOSBOX_WINDOW", "1");
    ToolSearch search = ToolSearch::from_environment(folder(QStringLiteral("work")));
    qunsetenv("VRK_DOSBOX");
    qunsetenv("VRK_WINE");
    qunsetenv("VRK_DOSBOX_WINDOW");
    QCOMPARE(search.dosbox_program, dosbox);
    QVERIFY(search.show_dosbox_window);
    QVERIFY(!ToolSearch::from_environment(folder(QStringLiteral("work"))).show_dosbox_window);
    // Replaces the real PATH that from_environment() may have brought along, so that nothing
    // installed on the machine can be found.
    search.path_variable = folder(QStringLiteral("path1"));
    // A working wine in PATH, which must not be used: VRK_WINE names another program, and its
    // absence has to be reported and not papered over.
    install_stand_in(folder(QStringLiteral("path1/wine")));

    write_bytes(folder(QStringLiteral("work/enemies.exe")), dos_program);
    write_bytes(folder(QStringLiteral("work/photos.exe")), windows_program);
    const QList<CompilerTool> tools = compiler_tools(
        folder(QStringLiteral("work/cup.trn")), folder(QStringLiteral("work/cup.pic")), search);
    QCOMPARE(tools[0].found.value().host, dosbox);
    QVERIFY(tools[0].show_dosbox_window);
    // The variable wins over PATH, and a missing program is told with the variable's name.
    QVERIFY(!tools[1].found.ok());
    const QString& message = tools[1].found.error();
    QVERIFY2(message.contains(QStringLiteral("\"%1\" (named by VRK_WINE) was not found")
                                  .arg(folder(QStringLiteral("editor/missing wine")))),
             qPrintable(message));
    QVERIFY2(message.contains(u"is a Windows program"), qPrintable(message));
    QVERIFY2(message.contains(u"apt install wine"), qPrintable(message));
    // On a 64-bit x86 system a 32-bit Windows program also needs the 32-bit wine, so there the
    // advice has to include the i386 packages. Elsewhere this part is not checked.
    if (QSysInfo::currentCpuArchitecture() == u"x86_64")
        QVERIFY2(message.contains(u"dpkg --add-architecture i386") &&
                     message.contains(u"wine32:i386"),
                 qPrintable(message));
}

void TestCompilerTools::tools_run_in_their_scripts_folders_data()
{
    QTest::addColumn<QString>("tournament_folder");
    QTest::addColumn<QString>("photo_folder");
    QTest::newRow("one folder") << "photo folder"
                                << "photo folder";
    QTest::newRow("two folders") << "work"
                                 << "photo folder";
}

void TestCompilerTools::tools_run_in_their_scripts_folders()
{
    QFETCH(QString, tournament_folder);
    QFETCH(QString, photo_folder);
    QDir(m_dir->path()).mkpath(QStringLiteral("photo folder"));
    // Looked for in its own script's folder first: a copy in PATH comes second.
    const QString enemies = folder(tournament_folder + QStringLiteral("/ENEMIES.EXE"));
    const QString photos = folder(photo_folder + QStringLiteral("/photos.exe"));
    install_stand_in(enemies);
    install_stand_in(photos);
    install_stand_in(folder(QStringLiteral("path1/enemies.exe")));
    install_stand_in(folder(QStringLiteral("path1/photos.exe")));
    // With the first tool ending in 0 and the second in 7, the outcomes must stay with their own
    // tools, and one failure is enough for all_well() to be false.
    vrk::testing::make_stand_in_exit(photos, 7);
    const QString tournament_script = folder(tournament_folder + QStringLiteral("/Cup 1.trn"));
    const QString photo_script = folder(photo_folder + QStringLiteral("/cup.pic"));
    write_bytes(tournament_script, "TOURNAMENT PIC=\r\n");
    write_bytes(photo_script, "PHOTO PATH=\r\n");
    const bool apart = tournament_folder != photo_folder;
    // The stale files have other contents but the same names. A tool run in the wrong folder would
    // find its script all the same, and only the hash compared below would give it away.
    if (apart) {
        // Stale scripts of the same names in the other folders.
        write_bytes(folder(photo_folder + QStringLiteral("/Cup 1.trn")), "stale");
        write_bytes(folder(tournament_folder + QStringLiteral("/cup.pic")), "stale");
    }

    ToolBatch batch(compiler_tools(tournament_script, photo_script, search_in_fixture()),
                    start_process);
    // One list per tool. The signal's first argument is the tool's index in the batch, 0 for
    // enemies.exe and 1 for photos.exe.
    std::vector<QStringList> said(2);
    QObject::connect(&batch, &ToolBatch::output_line,
                     [&said](int tool, const QString& line) { said[tool].append(line); });
    QSignalSpy finished(&batch, &ToolBatch::finished);
    batch.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    const QString enemies_cwd = QStringLiteral("cwd=") + folder(tournament_folder);
    const QString photos_cwd = QStringLiteral("cwd=") + folder(photo_folder);
    QCOMPARE(logged(enemies), (QStringList{enemies_cwd, "arg=Cup 1.trn", "arg=Cup 1.trn"}));
    QCOMPARE(logged(photos), (QStringList{photos_cwd, "arg=cup.pic", "arg=cup.pic"}));
    QCOMPARE(vrk::testing::hash_seen_by(enemies),
             vrk::testing::stand_in_hash_of(tournament_script));
    QCOMPARE(vrk::testing::hash_seen_by(photos), vrk::testing::stand_in_hash_of(photo_script));
    QVERIFY(!QFile::exists(folder(QStringLiteral("path1/enemies.exe.log"))));
    // The warning is expected exactly when the two scripts lie in different folders.
    QCOMPARE(scripts_apart_warning(tournament_script, photo_script).isEmpty(), !apart);
    // Standard output and error, in the order said.
    QCOMPARE(said[0], (QStringList{enemies_cwd, "arg=Cup 1.trn", "arg=Cup 1.trn", "done"}));
    const ToolRun& first = batch.run(0);
    QCOMPARE(first.host_command(), QStringLiteral("direct"));
    QCOMPARE(first.command_line(), command_line_text(enemies, {"Cup 1.trn", "Cup 1.trn"}));
    QCOMPARE(int(first.outcome().end), int(ToolOutcome::End::Finished));
    QCOMPARE(first.outcome().exit_code, 0);
    QVERIFY(!first.outcome().failed());
    QVERIFY2(first.outcome().text().startsWith(u"finished with exit code 0 after "),
             qPrintable(first.outcome().text()));
    QVERIFY(first.outcome().text().endsWith(u" s"));
    QCOMPARE(batch.run(1).outcome().exit_code, 7);
    QVERIFY(batch.run(1).outcome().failed());
    QVERIFY(!batch.all_well());
}

// Rows differ in what happens to the script between writing and start. A second file whose name
// differs only in case is no trouble for a native tool, but Windows names ignore case, so there
// the tool might open the wrong one.
void TestCompilerTools::a_tool_is_given_only_the_script_just_written_data()
{
    QTest::addColumn<QString>("kind");           // of the tool: "native" or "windows"
    QTest::addColumn<QStringList>("also_there"); // more files beside the script
    QTest::addColumn<bool>("removed");           // the script is gone before the start
    QTest::addColumn<QString>("told");           // empty: the tool runs
    QTest::newRow("native, alone") << "native" << QStringList{} << false << "";
    QTest::newRow("native, another case beside it")
        << "native" << QStringList{"CUP.TRN"} << false << "";
    QTest::newRow("windows, another case beside it")
        << "windows" << QStringList{"CUP.TRN"} << false << "cannot tell them apart";
    QTest::newRow("script removed") << "native" << QStringList{} << true << "no longer in";
}

// Finding the tool and checking its script are separate steps. The search succeeds in every row,
// and the refusal comes from the later check.
void TestCompilerTools::a_tool_is_given_only_the_script_just_written()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, also_there);
    QFETCH(bool, removed);
    QFETCH(QString, told);
    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    if (kind == u"windows") {
        write_bytes(enemies, windows_program);
        install_stand_in(folder(QStringLiteral("path1/wine")));
    } else {
        install_stand_in(enemies);
    }
    const QString script = folder(QStringLiteral("work/cup.trn"));
    write_bytes(script, "TOURNAMENT PIC=\r\n");
    for (const QString& name : also_there)
        write_bytes(folder(QStringLiteral("work/") + name), "stale");
    QList<CompilerTool> tools =
        compiler_tools(script, folder(QStringLiteral("work/cup.pic")), search_in_fixture());
    tools.removeLast();
    QVERIFY(tools[0].found.ok());
    // Removed after the search and before the check, which is the gap in which a file can
    // disappear in real use.
    if (removed)
        QVERIFY(QFile::remove(script));
    const Status opens = check_tool_opens_its_script(tools[0]);
    if (told.isEmpty()) {
        QVERIFY2(opens.ok(), qPrintable(opens.ok() ? QString() : opens.error()));
        return;
    }
    QVERIFY(!opens.ok());
    QVERIFY2(opens.error().contains(told), qPrintable(opens.error()));
    QVERIFY2(opens.error().contains(script), qPrintable(opens.error()));
    // The batch does not start it.
    ToolBatch batch(tools, start_process);
    batch.start();
    QVERIFY(batch.is_done());
    QCOMPARE(int(batch.run(0).outcome().end), int(ToolOutcome::End::NotRun));
    QVERIFY(!QFile::exists(folder(QStringLiteral("path1/wine.log"))));
    QVERIFY(!QFile::exists(enemies + QStringLiteral(".log")));
}

// The setting is optional because unset and empty are different cases. Unset gets the default
// "-all", while an empty value is the user's own choice and is passed on as it is.
void TestCompilerTools::windows_program_runs_through_wine_data()
{
    QTest::addColumn<std::optional<QByteArray>>("user_setting"); // the user's WINEDEBUG
    QTest::addColumn<QString>("seen");                           // what wine is given
    // Wine's own chatter stays out of the tool's output, unless the user asks for it.
    QTest::newRow("WINEDEBUG unset") << std::optional<QByteArray>() << "env:WINEDEBUG=-all";
    QTest::newRow("the user's WINEDEBUG")
        << std::optional<QByteArray>("warn+all") << "env:WINEDEBUG=warn+all";
    QTest::newRow("the user's empty WINEDEBUG")
        << std::optional<QByteArray>("") << "env:WINEDEBUG=";
}

void TestCompilerTools::windows_program_runs_through_wine()
{
    QFETCH(std::optional<QByteArray>, user_setting);
    QFETCH(QString, seen);
    // Whether the variable was set is asked for separately, so that an empty value is later
    // restored as empty and not removed.
    const std::optional<QByteArray> before =
        qEnvironmentVariableIsSet("WINEDEBUG") ? std::optional(qgetenv("WINEDEBUG")) : std::nullopt;
    const auto set = [](const std::optional<QByteArray>& value) {
        if (value)
            qputenv("WINEDEBUG", *value);
        else
            qunsetenv("WINEDEBUG");
    };
    set(user_setting);
    // Restores the tester's own value on every way out, also when a check fails and returns early.
    const auto restore = qScopeGuard([&] { set(before); });

    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    write_bytes(enemies, windows_program);
    const QString wine = folder(QStringLiteral("path2/wine"));
    install_stand_in(wine);
    vrk::testing::make_stand_in_report(wine, {QStringLiteral("WINEDEBUG")});

    std::vector<std::unique_ptr<ToolRun>> runs;
    QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/My Cup.trn")),
                       folder(QStringLiteral("work/cup.pic")), search_in_fixture());
    tools.removeLast();
    std::vector<QStringList> said;
    run_all(tools, runs, said);
    // Windows programs take long names as they are.
    const QStringList expected{QStringLiteral("cwd=") + folder(QStringLiteral("work")),
                               QStringLiteral("arg=") + enemies, "arg=My Cup.trn", "arg=My Cup.trn",
                               seen};
    QCOMPARE(logged(wine), expected);
    // The window shows the setting with the command line, as a shell would take it.
    const QString setting = user_setting ? QString() : QStringLiteral("WINEDEBUG=-all ");
    QCOMPARE(runs[0]->host_command(),
             QStringLiteral("wine: %1%2 %3 'My Cup.trn' 'My Cup.trn'").arg(setting, wine, enemies));
    QCOMPARE(runs[0]->outcome().exit_code, 0);
}

// Runs both tools in a real DOSBox at the same time. Checked are the arguments and folder that the
// DOS programs see, their exit codes, and that the user's folders hold nothing new but the tools'
// logs.
void TestCompilerTools::dos_program_runs_through_dosbox()
{
    if (const std::optional<QString> missing = vrk::testing::dos_tools_missing())
        QSKIP(qPrintable(*missing));
    // The tools in a folder of their own, the scripts in another, both with blanks.
    const QString tools_folder = folder(QStringLiteral("dos tools"));
    const QString scripts = folder(QStringLiteral("photo folder"));
    QDir().mkpath(tools_folder);
    QDir().mkpath(scripts);
    QVERIFY(vrk::testing::make_dos_tool(tools_folder + QStringLiteral("/enemies.exe"), 0,
                                        QStringLiteral("ENEMIES.LOG"))
                .ok());
    // Exit code 200 is above 127, so it shows that the code comes back as an unsigned byte and is
    // not turned into a negative number.
    QVERIFY(vrk::testing::make_dos_tool(tools_folder + QStringLiteral("/PHOTOS.EXE"), 200,
                                        QStringLiteral("PHOTOS.LOG"))
                .ok());
    write_bytes(scripts + QStringLiteral("/cup.trn"), "script");
    write_bytes(scripts + QStringLiteral("/100%.pic"), "script");
    ToolSearch search;
    search.working_directory = scripts;
    search.path_variable = tools_folder;
    search.dosbox_program = *vrk::testing::installed_program(QStringLiteral("dosbox"));

    std::vector<std::unique_ptr<ToolRun>> runs;
    // "%" means something to DOS batch files; it must reach the tool as it is.
    std::vector<QStringList> said;
    run_all(compiler_tools(scripts + QStringLiteral("/cup.trn"),
                           scripts + QStringLiteral("/100%.pic"), search),
            runs, said);
    // The names arrive in capitals, in the photo script's folder (C:).
    QCOMPARE(said[0], (QStringList{"tail= CUP.TRN CUP.TRN", "folder=C:\\"}));
    // In a DOS batch file a percent sign marks a parameter or variable, so a name like 100%.PIC
    // arrives unharmed only if it is written there with care.
    QCOMPARE(said[1], (QStringList{"tail= 100%.PIC 100%.PIC", "folder=C:\\"}));
    QCOMPARE(vrk::testing::read_bytes(scripts + QStringLiteral("/ENEMIES.LOG")),
             QByteArray("tail= CUP.TRN CUP.TRN\r\nfolder=C:\\\r\n"));
    QVERIFY(QFile::exists(scripts + QStringLiteral("/PHOTOS.LOG")));
    QCOMPARE(int(runs[0]->outcome().end), int(ToolOutcome::End::Finished));
    QCOMPARE(runs[0]->outcome().exit_code, 0);
    QCOMPARE(int(runs[1]->outcome().end), int(ToolOutcome::End::Finished));
    QCOMPARE(runs[1]->outcome().exit_code, 200);
    QVERIFY(runs[1]->outcome().failed());
    // The window is not asked for, so SDL gets its dummy video and audio drivers. The settings
    // stand before the program, as they would in a shell.
    QVERIFY2(runs[0]->host_command().startsWith(
                 QStringLiteral("DOSBox: SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                 search.dosbox_program + QStringLiteral(" -conf ")),
             qPrintable(runs[0]->host_command()));
    // DOSBox is given only the run's own folder; the user's folders lie behind links in it.
    QVERIFY2(!runs[0]->host_command().contains(scripts) &&
                 !runs[0]->host_command().contains(tools_folder),
             qPrintable(runs[0]->host_command()));
    QVERIFY2(runs[0]->host_command().contains(
                 QStringLiteral("-c 'mount e \"%1/vrk-dos-").arg(QDir::tempPath())),
             qPrintable(runs[0]->host_command()));
    // Nothing of the runs is left behind but what the tools wrote.
    QStringList left = QDir(scripts).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{"100%.pic", "ENEMIES.LOG", "PHOTOS.LOG", "cup.trn"}));
}

// Destroys a run while its DOS program is under way. The destructor alone has to end DOSBox and
// remove the run's folder, which is why the last check follows without a wait.
void TestCompilerTools::dos_run_ended_with_its_owner_leaves_nothing()
{
    if (const std::optional<QString> missing = vrk::testing::dos_tools_missing())
        QSKIP(qPrintable(*missing));
    const QString temporary = folder(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    // qgetenv() gives a null array for an unset variable and an empty one for an empty value, and
    // the restoring code below relies on that difference.
    const QByteArray temporary_before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    QVERIFY(vrk::testing::make_dos_tool(folder(QStringLiteral("work/ENEMIES.EXE")), 0,
                                        QStringLiteral("E.LOG"), {QStringLiteral("FOREVER")})
                .ok());
    ToolSearch search = search_in_fixture();
    search.dosbox_program = *vrk::testing::installed_program(QStringLiteral("dosbox"));
    auto run =
        std::make_unique<ToolRun>(compiler_tools(folder(QStringLiteral("work/cup.trn")),
                                                 folder(QStringLiteral("work/cup.pic")), search)
                                      .first(),
                                  start_process);
    run->start();
    const auto run_folders = [&temporary] {
        return QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    // The run's folder is there as soon as start() returns. TMPDIR points to a folder of the
    // test's own, so the single entry must belong to this run.
    QCOMPARE(run_folders().size(), 1);
    // DOSBox has got as far as the tool's log.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder(QStringLiteral("work/E.LOG"))), 30000);
    run.reset();
    if (temporary_before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporary_before);
    QCOMPARE(run_folders(), QStringList());
}

// DOSBox's own exit status says nothing about the tool, so a status of 0 must not pass for
// success. If the tool's code does not come back some other way, the outcome is NoExitCode, which
// counts as failed.
void TestCompilerTools::dosbox_without_an_exit_code_is_a_failure()
{
    // A stand-in DOSBox that runs nothing and ends with 0, as DOSBox itself always does.
    const QString dosbox = folder(QStringLiteral("path1/dosbox"));
    install_stand_in(dosbox);
    write_bytes(folder(QStringLiteral("editor/ENEMIES.EXE")), dos_program);
    QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/cup.trn")),
                       folder(QStringLiteral("work/cup.pic")), search_in_fixture());
    tools.removeLast();
    std::vector<std::unique_ptr<ToolRun>> runs;
    std::vector<QStringList> said;
    run_all(tools, runs, said);

    const QStringList arguments = logged(dosbox);
    // Nine lines: the working folder and eight arguments, namely -conf with its file and three -c
    // options with one command each.
    QCOMPARE(arguments.size(), 9);
    QCOMPARE(arguments[0], QStringLiteral("cwd=") + folder(QStringLiteral("work")));
    QCOMPARE(arguments[1], QStringLiteral("arg=-conf"));
    // mid(4) takes off the "arg=" that the log puts before each argument. What remains is the path
    // of the configuration file, and its folder is the run's own.
    const QString run_folder = QFileInfo(arguments[2].mid(4)).absolutePath();
    QVERIFY2(QFileInfo(run_folder)
                 .fileName()
                 .startsWith(QStringLiteral("vrk-dos-%1-").arg(QCoreApplication::applicationPid())),
             qPrintable(run_folder));
    // The order matters: E: has to be mounted before the batch file on it can run, and exit comes
    // last so that DOSBox ends when the batch file is done.
    QCOMPARE(arguments.mid(3), (QStringList{"arg=-c", "arg=mount e \"" + run_folder + "/E\"",
                                            "arg=-c", "arg=E:\\RUN.BAT", "arg=-c", "arg=exit"}));
    // The run's own folder is gone with it.
    QVERIFY(!QFileInfo::exists(run_folder));
    QCOMPARE(int(runs[0]->outcome().end), int(ToolOutcome::End::NoExitCode));
    QVERIFY(runs[0]->outcome().failed());
    QVERIFY2(runs[0]->outcome().text().contains(u"without an exit code"),
             qPrintable(runs[0]->outcome().text()));
    // What DOSBox said is shown, to tell why.
    QVERIFY2(said[0].contains(QStringLiteral("DOSBox: arg=E:\\RUN.BAT")),
             qPrintable(said[0].join(u'\n')));
}

// Each row gives a folder name, the way the message must show it and the character that must be
// blamed. The message has to stay on one line, so control characters appear as escapes.
void TestCompilerTools::folder_with_control_characters_is_refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("character");
    // Line breaks in a name could turn the rest of it into commands of their own, here a mount.
    // Only the first offending character is named, the carriage return. The backslash in the name
    // is shown as it is, so a backslash before CR LF reads as two backslashes, r, backslash, n.
    QTest::newRow("CR LF") << "a\r\nmount f \\\r\nrem "
                           << "a\\r\\nmount f \\\\r\\nrem "
                           << "a carriage return (U+000D)";
    QTest::newRow("LF") << "a\nb"
                        << "a\\nb"
                        << "a line feed (U+000A)";
    // Only CR and LF have short escapes here; a tab is shown by its number as \x09, although the
    // message calls it by name.
    QTest::newRow("tab") << "a\tb"
                         << "a\\x09b"
                         << "a tab (U+0009)";
    QTest::newRow("escape") << "a\x1b[2Jb"
                            << "a\\x1b[2Jb"
                            << "the control character U+001B";
}

// The tool itself lies in an ordinary PATH folder and dosbox is there too, so the scripts' folder
// is the one thing that can stop the run.
void TestCompilerTools::folder_with_control_characters_is_refused()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, character);
    const QString odd = folder(name);
    QVERIFY(QDir().mkpath(odd));
    install_stand_in(folder(QStringLiteral("path1/dosbox")));
    write_bytes(folder(QStringLiteral("path2/ENEMIES.EXE")), dos_program);
    ToolSearch search = search_in_fixture();
    search.working_directory = odd;
    ToolRun run(
        compiler_tools(odd + QStringLiteral("/cup.trn"), odd + QStringLiteral("/cup.pic"), search)
            .first(),
        start_process);
    run.start();
    // Refused before anything starts, naming the folder and the character.
    QVERIFY(run.is_done());
    QCOMPARE(int(run.outcome().end), int(ToolOutcome::End::NotRun));
    QVERIFY2(run.outcome().reason.contains(
                 QStringLiteral("the scripts' folder \"%1\": its name holds %2")
                     .arg(m_dir->path() + u'/' + shown, character)),
             qPrintable(run.outcome().reason));
    QVERIFY(!QFile::exists(folder(QStringLiteral("path1/dosbox.log"))));
}

// The "|" in the expected lines marks the call to finish(): entries before it must come out of
// add(), entries after it are what was still held back.
void TestCompilerTools::output_lines_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("dos");
    QTest::addColumn<QStringList>("lines"); // before finish(), then "|", then after
    QTest::newRow("CR LF and LF") << QByteArrayList{"a\r\nb\nc\r\n"} << false
                                  << QStringList{"a", "b", "c", "|"};
    QTest::newRow("no final line break")
        << QByteArrayList{"Done."} << false << QStringList{"|", "Done."};
    // A line is put together across chunks. "ab" and "c" are kept, the carriage return waits for
    // what follows, and the line feed of the third chunk completes "abc". The "d" has no line
    // break and comes out at finish().
    QTest::newRow("line break split over chunks")
        << QByteArrayList{"ab", "c\r", "\nd"} << false << QStringList{"abc", "|", "d"};
    // The four bytes hold three line ends: LF, CR LF and LF. Each gives an empty line, because
    // blank lines belong to the tool's output.
    QTest::newRow("empty lines kept")
        << QByteArrayList{"\n\r\n\n"} << false << QStringList{"", "", "", "|"};
    QTest::newRow("lone carriage return at the end")
        << QByteArrayList{"a\r"} << false << QStringList{"|", "a"};
    QTest::newRow("nothing") << QByteArrayList{} << false << QStringList{"|"};
    // The byte 0x1A is the old end-of-file mark of DOS text. The first one ends the text and what
    // follows is dropped, which leaves an empty rest for finish() to return.
    QTest::newRow("DOS text ends at Ctrl-Z")
        << QByteArrayList{"ok\r\n\x1a\x1a"} << true << QStringList{"ok", "|", ""};
    // Byte 0x81 is "ü" in the usual DOS code pages. The literal is split because "b" and "e" are
    // hex digits and would be read as part of the escape.
    QTest::newRow("DOS code page") << QByteArrayList{"\x81"
                                                     "ber\r\n"}
                                   << true << QStringList{QString::fromUtf8("über"), "|"};
    // Ten characters over the limit, so add() must give out one full piece without having seen a
    // line break, and finish() the other ten. This bounds the memory that a tool without line
    // breaks can take up.
    const QByteArray endless(OutputLines::longest_line + 10, 'x');
    QTest::newRow("a line without end comes in pieces")
        << QByteArrayList{endless} << false
        << QStringList{QString(OutputLines::longest_line, u'x'), "|", QString(10, u'x')};
}

// Whatever the chunks, the result is one list, so a line that comes out too early or too late is
// seen as a misplaced "|".
void TestCompilerTools::output_lines()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, dos);
    QFETCH(QStringList, lines);
    OutputLines output(dos ? OutputLines::Text::Dos : OutputLines::Text::Local);
    QStringList got;
    for (const QByteArray& chunk : chunks)
        got += output.add(chunk);
    got.append(QStringLiteral("|"));
    got += output.finish();
    QCOMPARE(got, lines);
}

// Output is kept up to a limit and merely counted after that, so that a tool in an endless loop
// cannot fill the memory.
void TestCompilerTools::output_past_its_limit_is_counted()
{
    OutputLines output(OutputLines::Text::Local);
    // 1023 characters and a line feed make 1024 bytes, and the sum below counts on the limit being
    // a whole number of such lines.
    const QByteArray line = QByteArray(1023, 'y') + '\n';
    qint64 lines = 0;
    for (qint64 given = 0; given < OutputLines::most_kept; given += line.size())
        lines += output.add(line).size();
    QVERIFY(output.is_full());
    // The note that the rest is not shown comes once, at the limit.
    QCOMPARE(lines, OutputLines::most_kept / line.size() + 1);
    QVERIFY(output.add(line).isEmpty());
    // For bytes that were thrown away before reaching this object. They join the 1024 bytes of the
    // line refused above, so the closing note speaks of 1024 + 1000 = 2024 bytes.
    output.count_dropped(1000);
    QCOMPARE(
        output.finish(),
        QStringList{
            QStringLiteral("(%1 more bytes of output were not shown.)").arg(line.size() + 1000)});
}

// Assembles the runner's source with nasm and compares the result byte for byte with the copy
// built into the program. Whoever changes the source has to update the built-in bytes too, or this
// test fails.
void TestCompilerTools::dos_runner_is_its_source()
{
    const std::optional<QString> nasm = vrk::testing::installed_program(QStringLiteral("nasm"));
    if (!nasm)
        QSKIP("nasm is not installed (apt install nasm)");
    const QString assembled = folder(QStringLiteral("RUNNER.COM"));
    QProcess process;
    // Puts nasm's error messages into the same stream, so that the failure text below can show
    // them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(*nasm, {QStringLiteral("-f"), QStringLiteral("bin"), QStringLiteral("-o"),
                          assembled, QStringLiteral(VRK_DOS_RUNNER_SOURCE)});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());
    QCOMPARE(vrk::testing::read_bytes(assembled), dos_runner().toByteArray());
}

// The lock decides first: a free one means a dead run even if the process in the name is alive,
// and a held one protects the folder even if that process is gone. The process id counts only
// where there is no lock file yet. Names that do not fit the pattern exactly are left alone.
void TestCompilerTools::dead_run_folders_are_removed_data()
{
    QTest::addColumn<QString>("name"); // %1: this process's id, %2: one that is gone
    QTest::addColumn<QString>("lock"); // "held", "free", "none"
    QTest::addColumn<bool>("removed");
    QTest::newRow("lock free") << "vrk-dos-%1-aaaaaa"
                               << "free" << true;
    QTest::newRow("lock held") << "vrk-dos-%2-aaaaaa"
                               << "held" << false;
    QTest::newRow("no lock yet, process gone") << "vrk-dos-%2-aaaaaa"
                                               << "none" << true;
    QTest::newRow("no lock yet, process alive") << "vrk-dos-%1-aaaaaa"
                                                << "none" << false;
    QTest::newRow("not a run's name") << "vrk-dos-%2-aaaaaa-mine"
                                      << "free" << false;
    QTest::newRow("old name without a process") << "vrk-dos-aaaaaa"
                                                << "free" << false;
}

// Builds one leftover folder as the row describes it, runs the clean-up over its parent and looks
// at whether it is gone.
void TestCompilerTools::dead_run_folders_are_removed()
{
    QFETCH(QString, name);
    QFETCH(QString, lock);
    QFETCH(bool, removed);
    const QString temporary = folder(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    // A process that is gone: one that was started and has ended.
    QProcess gone;
    gone.start(vrk::testing::test_program(QStringLiteral("stand_in_tool")), {});
    QVERIFY(gone.waitForStarted());
    // Read while the process is still known to QProcess, because processId() gives 0 once it has
    // ended. After the wait below the id belongs to no running process.
    const qint64 gone_id = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString run =
        temporary + u'/' +
        QString(name)
            .replace(QStringLiteral("%1"), QString::number(QCoreApplication::applicationPid()))
            .replace(QStringLiteral("%2"), QString::number(gone_id));
    QVERIFY(QDir().mkpath(run + QStringLiteral("/E")));
    // What the links lead to stays, whatever happens to the folder.
    const QString scripts = folder(QStringLiteral("work"));
    write_bytes(scripts + QStringLiteral("/cup.trn"), "script");
    // A link to the scripts' folder, like the ones a real run makes. The clean-up has to delete
    // the link itself; following it would delete the user's scripts, which the last check would
    // show.
    QVERIFY(QFile::link(scripts, run + QStringLiteral("/C")));
    std::unique_ptr<QFile> held;
    if (lock != u"none") {
        write_bytes(run + QStringLiteral("/lock"), "");
        if (lock == u"held") {
            // An flock lock belongs to the opened file and not to the process. The lock taken here
            // therefore blocks the clean-up's own attempt although both happen in this process,
            // and it lasts until `held` is destroyed at the end of the test.
            held = std::make_unique<QFile>(run + QStringLiteral("/lock"));
            QVERIFY(held->open(QIODevice::ReadOnly));
            QCOMPARE(::flock(held->handle(), LOCK_EX | LOCK_NB), 0);
        }
    }
    remove_dead_run_folders(temporary);
    QCOMPARE(QFileInfo::exists(run), !removed);
    QCOMPARE(vrk::testing::read_bytes(scripts + QStringLiteral("/cup.trn")), QByteArray("script"));
}

// The folder lives as long as its DosRunFolder object. Two objects in one process must get
// different folders, and destroying one removes its folder along with the link in it but not what
// the link leads to.
void TestCompilerTools::run_folder_is_its_own_and_goes()
{
    const QString temporary = folder(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    Result<std::unique_ptr<DosRunFolder>> first = DosRunFolder::make(temporary);
    QVERIFY2(first.ok(), qPrintable(first.error()));
    const QString path = first.value()->path();
    QVERIFY(QFileInfo(path + QStringLiteral("/E")).isDir());
    // Leads to the folder with the script written next, so that removing the run folder has
    // something to spare.
    QVERIFY(QFile::link(folder(QStringLiteral("work")), first.value()->file(QStringLiteral("C"))));
    write_bytes(folder(QStringLiteral("work/cup.trn")), "script");
    // A second run, of this process too, leaves the live one alone.
    Result<std::unique_ptr<DosRunFolder>> second = DosRunFolder::make(temporary);
    QVERIFY(second.ok());
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(second.value()->path() != path);
    first.value().reset();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(folder(QStringLiteral("work/cup.trn"))));
}

void TestCompilerTools::temporary_folder_dosbox_cannot_take_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    // The folder is given to DOSBox in a mount command between double quotes, so a quote in the
    // path would end it early.
    QTest::newRow("double quote") << "a\"b"
                                  << "its name holds \"\"\""; // "
    QTest::newRow("percent") << "100%"
                             << "its name holds \"%\"";
    QTest::newRow("line feed") << "a\nb"
                               << "its name holds a line feed (U+000A)";
    // 120 characters are fine as a name on this system, but with the fixture's path in front and
    // the run's own folder behind it the whole goes past 128 bytes.
    QTest::newRow("long") << QString(120, u'x') << "its path is longer than 128 bytes";
}

// The error has to name TMPDIR, the variable the user can change to get out of this. The refusal
// must also leave nothing behind in the folder.
void TestCompilerTools::temporary_folder_dosbox_cannot_take()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const QString temporary = folder(name);
    QVERIFY(QDir().mkpath(temporary));
    const Result<std::unique_ptr<DosRunFolder>> made = DosRunFolder::make(temporary);
    QVERIFY(!made.ok());
    QVERIFY2(made.error().contains(u"temporary folder (TMPDIR)"), qPrintable(made.error()));
    QVERIFY2(made.error().contains(problem), qPrintable(made.error()));
    QCOMPARE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The tool would sleep for 60 seconds and the wait ends after 20, so the run can be done in time
// only through its limit of 300 milliseconds.
void TestCompilerTools::time_limit_ends_a_tool()
{
    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    install_stand_in(enemies);
    vrk::testing::make_stand_in_sleep(enemies, 60);
    ToolRun run(compiler_tools(folder(QStringLiteral("work/a.trn")),
                               folder(QStringLiteral("work/a.pic")), search_in_fixture())
                    .first(),
                start_process);
    run.set_time_limit(300);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.is_done(), 20000);
    QCOMPARE(int(run.outcome().end), int(ToolOutcome::End::TimedOut));
    QVERIFY(run.outcome().failed());
    // The limit, with no measured time beside it that could round below it.
    QCOMPARE(run.outcome().text(), QStringLiteral("was ended at its time limit of 0.3 s"));
}

// stop() asks for the end and the finished signal reports it later, so the test waits for the
// signal. The text gives a time that varies, hence only its start is compared.
void TestCompilerTools::stop_ends_a_tool()
{
    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    install_stand_in(enemies);
    vrk::testing::make_stand_in_sleep(enemies, 60);
    QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/a.trn")), folder(QStringLiteral("work/a.pic")),
                       search_in_fixture());
    ToolRun run(tools.first(), start_process);
    QSignalSpy finished(&run, &ToolRun::finished);
    run.start();
    QVERIFY(run.is_running());
    run.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(int(run.outcome().end), int(ToolOutcome::End::Stopped));
    QVERIFY2(run.outcome().text().startsWith(u"was stopped after "),
             qPrintable(run.outcome().text()));
    QVERIFY(!QFile::exists(enemies + QStringLiteral(".log")));
}

// A DOS tool's output goes through a file in the run's folder. This test has a tool write several
// megabytes and checks that the parts already read give their disk space back while the file keeps
// growing.
void TestCompilerTools::dos_output_read_leaves_the_disk()
{
    if (const std::optional<QString> missing = vrk::testing::dos_tools_missing())
        QSKIP(qPrintable(*missing));
    const QString temporary = folder(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    const QByteArray temporary_before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    const auto restore = qScopeGuard([&temporary_before] {
        if (temporary_before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporary_before);
    });
    QVERIFY(vrk::testing::make_dos_tool(folder(QStringLiteral("work/ENEMIES.EXE")), 0,
                                        QStringLiteral("E.LOG"), {QStringLiteral("CHATTER")})
                .ok());
    ToolSearch search = search_in_fixture();
    search.dosbox_program = *vrk::testing::installed_program(QStringLiteral("dosbox"));
    ToolRun run(compiler_tools(folder(QStringLiteral("work/CUP.TRN")),
                               folder(QStringLiteral("work/CUP.PIC")), search)
                    .first(),
                start_process);
    qsizetype lines = 0;
    // Counts only full lines of 254 times "c", so other messages in the output do not count
    // towards the total waited for.
    connect(&run, &ToolRun::output_line, this, [&lines](const QString& line) {
        if (line == QString(254, u'c'))
            ++lines;
    });
    run.start();
    QVERIFY(run.is_running());
    const QStringList runs = QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(runs.size(), 1);
    // The test looks straight at the run's output file. Its folder is the only one in the
    // temporary folder, and the name is encoded because stat() takes bytes.
    const QByteArray output =
        QFile::encodeName(temporary + u'/' + runs.first() + QStringLiteral("/E/OUTPUT.TXT"));
    struct stat status = {};
    // Some megabytes written, and shown...
    QTRY_VERIFY_WITH_TIMEOUT(::stat(output.constData(), &status) == 0 &&
                                 status.st_size > 4 * 1024 * 1024 && lines > 8192,
                             60000);
    // ...of which at most the last bites take room on the disk.
    QVERIFY2(qint64(status.st_blocks) * 512 < status.st_size / 2,
             qPrintable(QStringLiteral("%1 bytes on disk for a file of %2")
                            .arg(qint64(status.st_blocks) * 512)
                            .arg(status.st_size)));
    run.stop();
    QTRY_VERIFY_WITH_TIMEOUT(run.is_done(), 10000);
}

// Four ways for a run to end. After each of them, every process that the tool started must be gone
// too, not just the one that was launched.
void TestCompilerTools::whole_group_of_a_tool_ends_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("time limit") << "limit";
    // As when its window closes, or the editor ends.
    QTest::newRow("run destroyed") << "destroy";
    // Its background child is ended with it.
    QTest::newRow("tool ends by itself") << "itself";
}

// The tool is a script that starts further processes. One of them is found by a marker in its
// command line, its process group is noted, and after the ending that group must be empty.
void TestCompilerTools::whole_group_of_a_tool_ends()
{
    QFETCH(QString, ending);
    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    // Unique to the row (the endings differ in length).
    const QString marker =
        QStringLiteral("%1%2").arg(QCoreApplication::applicationPid()).arg(ending.size());
    vrk::testing::write_wrapper_tool(enemies, marker);
    // In this row the script is replaced: a long sleep goes to the background and the script
    // itself ends after one second. The marker stands in the fraction of the sleep's duration,
    // which puts it into the command line without changing what the command does.
    if (ending == u"itself") {
        // The background child would go on after the tool.
        vrk::testing::write_bytes(enemies,
                                  QStringLiteral("#!/bin/sh\n/bin/sleep 1001.%1 &\n/bin/sleep 1\n")
                                      .arg(marker)
                                      .toLocal8Bit());
    }
    auto run = std::make_unique<ToolRun>(compiler_tools(folder(QStringLiteral("work/a.trn")),
                                                        folder(QStringLiteral("work/a.pic")),
                                                        search_in_fixture())
                                             .first(),
                                         start_process);
    if (ending == u"limit")
        run->set_time_limit(500);
    run->start();
    QVERIFY(run->is_running());
    // The child needs a moment to appear. Its group can be asked for only while it exists, so this
    // wait has to come before any ending.
    QTRY_VERIFY_WITH_TIMEOUT(!vrk::testing::processes_with(marker).isEmpty(), 10000);
    const qint64 group = ::getpgid(pid_t(vrk::testing::processes_with(marker).first()));
    // The tool must be in a group of its own. If it shared the test's group, ending the group
    // would end the test program as well.
    QVERIFY(group > 0 && group != ::getpgrp());
    if (ending == u"stop")
        run->stop();
    if (ending == u"destroy") {
        // Makes sure that the destructor meets a live tool; a run that was already over would
        // prove nothing about it.
        QVERIFY(run->is_running());
        run.reset();
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(run->is_done(), 10000);
    }
    // The 28 characters reach just into the word "after", so the exit code is covered and the
    // measured time, which varies, is not.
    if (ending == u"itself")
        QCOMPARE(run->outcome().text().left(28), QStringLiteral("finished with exit code 0 af"));
    // Processes disappear a little after they are ended, so the empty group is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(vrk::testing::processes_in_group(group).isEmpty(), 5000);
    // The search by marker also covers processes that had left the group. An entry still listed is
    // accepted if process_gone() says that it is no longer alive, and an empty list passes as
    // well.
    const QList<qint64> left = vrk::testing::processes_with(marker);
    QVERIFY(std::all_of(left.begin(), left.end(), vrk::testing::process_gone));
}

// Gives the tests a QCoreApplication without a display: the event loop is needed for processes,
// timers and signals, but no window is opened.
QTEST_GUILESS_MAIN(TestCompilerTools)
#include "test_compiler_tools.moc"
