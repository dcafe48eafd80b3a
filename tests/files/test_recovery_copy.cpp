#include "files/item_file.h"
#include "files/recovery_copy.h"
#include "support/test_files.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vrk;
using namespace std::chrono_literals;

namespace {

RecoveryCopy full_copy()
{
    RecoveryCopy copy;
    copy.changed = QDateTime(QDate(2026, 12, 26), QTime(14, 32, 5, 120), Qt::UTC);
    TournamentRecovery tournament;
    tournament.project.properties.tournament_name = QStringLiteral("Coupe d'hiver \u00e9t\u00e9");
    tournament.project.properties.description = QStringLiteral("Line one\r\nLine two\r\n");
    tournament.project.pilot_paths = {QStringLiteral("a.plr"), QStringLiteral("/abs/b.plr"),
                                      QStringLiteral("a.plr")};
    tournament.project_file = QStringLiteral("/home/u/cup.tor");
    tournament.project_stamp = {1234, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)};
    tournament.tournament_script = QStringLiteral("/home/u/CUP.TRN");
    tournament.photo_script = QStringLiteral("/home/u/CUP.PIC");
    tournament.check_baseline = {QStringLiteral("/abs/b.plr")};
    tournament.meant_enemies.insert(QStringLiteral("/abs/b.plr"), QStringLiteral("/abs/c.plr"));
    tournament.keep_mine = true;
    copy.tournament = tournament;
    PilotRecovery pilot;
    pilot.record.name = QStringLiteral("Bolt \u00c5");
    pilot.record.speed = QStringLiteral("068");
    pilot.record.forget = 250;
    pilot.record.enhancement[3][2] = 1;
    pilot.pilot_file = QStringLiteral("/home/u/bolt.plr");
    pilot.pilot_stamp = {321, QDateTime(QDate(2026, 12, 20), QTime(8, 15, 30, 5), Qt::UTC)};
    copy.pilot = pilot;
    return copy;
}

} // namespace

class TestRecoveryCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip_data();
    void round_trip();
    void damaged_copies_are_refused_data();
    void damaged_copies_are_refused();
    void running_editors_copy_is_not_offered();
    void killed_editors_copy_is_offered();
    void unreadable_copies_stay_and_are_told_data();
    void unreadable_copies_stay_and_are_told();
    void old_copies_are_dropped();
    void clean_end_removes_the_copy();
    void left_copies_are_described();
    void keeper_gathers_changes_into_one_write();
    void keeper_tells_a_failure_once();
};

void TestRecoveryCopy::round_trip_data()
{
    QTest::addColumn<bool>("with_tournament");
    QTest::addColumn<bool>("with_pilot");
    QTest::newRow("both") << true << true;
    QTest::newRow("tournament only") << true << false;
    QTest::newRow("pilot only") << false << true;
}

void TestRecoveryCopy::round_trip()
{
    QFETCH(bool, with_tournament);
    QFETCH(bool, with_pilot);
    RecoveryCopy copy = full_copy();
    if (!with_tournament)
        copy.tournament.reset();
    if (!with_pilot)
        copy.pilot.reset();
    const Result<RecoveryCopy> back =
        decode_recovery_copy(encode_recovery_copy(copy), QStringLiteral("x"));
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), copy);
}

void TestRecoveryCopy::damaged_copies_are_refused_data()
{
    const QByteArray good = encode_recovery_copy(full_copy());
    QByteArray wrong_kind = good;
    wrong_kind.replace("\"keep_mine\":true", "\"keep_mine\":\"yes\"");
    QByteArray short_items = good;
    short_items.replace("\"items\":[", "\"items\":[\"extra\",");

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");
    QTest::newRow("empty") << QByteArray() << "cannot be read: it is empty";
    QTest::newRow("cut short") << good.left(good.size() / 2) << "cannot be read: ";
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "cannot be read: ";
    QTest::newRow("no object") << QByteArray("[1,2]") << "cannot be read: it holds no copy";
    QTest::newRow("newer") << QByteArray("{\"format\":7}")
                           << "newer version of the editor (format 7)";
    QTest::newRow("no format") << QByteArray("{\"changed\":\"2026-01-01T00:00:00Z\"}")
                               << "its \"format\" is missing";
    QTest::newRow("wrong kind") << wrong_kind << "its \"keep_mine\" is missing";
    QTest::newRow("items miscounted") << short_items << "its \"items\" is missing";
}

void TestRecoveryCopy::damaged_copies_are_refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    const Result<RecoveryCopy> copy =
        decode_recovery_copy(bytes, QStringLiteral("/s/run.recovery"));
    QVERIFY(!copy.ok());
    QVERIFY2(copy.error().contains(QStringLiteral("\"/s/run.recovery\"")),
             qPrintable(copy.error()));
    QVERIFY2(copy.error().contains(told), qPrintable(copy.error()));
}

void TestRecoveryCopy::running_editors_copy_is_not_offered()
{
    QTemporaryDir dir;
    RecoveryStore store(dir.path());
    RecoveryCopy copy = full_copy();
    copy.changed = QDateTime::currentDateTimeUtc();
    QVERIFY(store.write(copy).ok());
    QVERIFY(QFileInfo::exists(store.file()));
    const LeftRecoveries left = RecoveryStore::left_behind(dir.path(), 720h);
    QVERIFY(left.copies.isEmpty());
    QVERIFY(left.problems.isEmpty());
}

void TestRecoveryCopy::killed_editors_copy_is_offered()
{
    QTemporaryDir dir;
    QProcess writer;
    writer.start(QStringLiteral(VRK_TEST_BIN_DIR "/recovery_writer"),
                 {dir.path(), QStringLiteral("Killed \u00e9")});
    QVERIFY(writer.waitForFinished(20000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    const LeftRecoveries left = RecoveryStore::left_behind(dir.path(), 720h);
    QVERIFY2(left.problems.isEmpty(), qPrintable(left.problems.join(u'\n')));
    QCOMPARE(left.copies.size(), 1);
    QVERIFY(left.copies[0].copy.pilot);
    QCOMPARE(left.copies[0].copy.pilot->record.name, QStringLiteral("Killed \u00e9"));

    // Taken up by the next run: nothing stays behind.
    RecoveryStore::remove_left(left.copies[0].file);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestRecoveryCopy::unreadable_copies_stay_and_are_told_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("name");
    QTest::newRow("cut short") << "cut"
                               << "cannot be read"
                               << "run-1-0.recovery";
    QTest::newRow("named pipe") << "fifo"
                                << "named pipe"
                                << "run-1-0.recovery";
    QTest::newRow("folder") << "folder"
                            << "folder"
                            << "run-1-0.recovery";
    // The problem stays one line: the name's line break is not written out.
    QTest::newRow("line break in its name") << "cut"
                                            << "run-1-0??x.recovery"
                                            << "run-1-0\r\nx.recovery";
}

void TestRecoveryCopy::unreadable_copies_stay_and_are_told()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    if (kind == u"cut")
        testing::write_bytes(file, encode_recovery_copy(full_copy()).left(40));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(file));

    const LeftRecoveries left = RecoveryStore::left_behind(dir.path(), 720h);
    QVERIFY(left.copies.isEmpty());
    QCOMPARE(left.problems.size(), kind == u"folder" ? 0 : 1); // a folder is no copy at all
    if (!left.problems.isEmpty()) {
        QVERIFY2(left.problems[0].contains(printable_for_message(file)),
                 qPrintable(left.problems[0]));
        QVERIFY2(!left.problems[0].contains(u'\r') && !left.problems[0].contains(u'\n'),
                 qPrintable(left.problems[0]));
        QVERIFY2(left.problems[0].contains(told), qPrintable(left.problems[0]));
    }
    QVERIFY(QFileInfo::exists(file));
}

void TestRecoveryCopy::old_copies_are_dropped()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("run-1-0.recovery"));
    RecoveryCopy copy = full_copy();
    copy.changed = QDateTime::currentDateTimeUtc().addDays(-31);
    testing::write_bytes(file, encode_recovery_copy(copy));

    const LeftRecoveries left = RecoveryStore::left_behind(dir.path(), 720h);
    QVERIFY(left.copies.isEmpty());
    QCOMPARE(left.problems.size(), 1);
    QVERIFY2(left.problems[0].contains(QStringLiteral("older than 30 days")),
             qPrintable(left.problems[0]));
    QVERIFY(!QFileInfo::exists(file));
}

void TestRecoveryCopy::clean_end_removes_the_copy()
{
    QTemporaryDir dir;
    {
        RecoveryStore store(dir.path());
        QVERIFY(store.write(full_copy()).ok());
        // Saving everything leaves an empty copy: nothing to offer.
        QVERIFY(store.write(RecoveryCopy{}).ok());
        QVERIFY(!QFileInfo::exists(store.file()));
        QVERIFY(store.write(full_copy()).ok());
        store.remove();
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestRecoveryCopy::left_copies_are_described()
{
    LeftRecoveries left;
    RecoveryCopy unnamed = full_copy();
    unnamed.tournament->project_file.clear();
    unnamed.pilot->pilot_file.clear();
    left.copies = {{QStringLiteral("/s/run-1.recovery"), full_copy()},
                   {QStringLiteral("/s/run-2.recovery"), unnamed}};
    left.problems = {QStringLiteral("The recovery copy \"/s/run-3.recovery\" cannot be read.")};
    const QString text = describe_left_recoveries(left);
    for (const char* part :
         {"/s/run-1.recovery\n  changed ", "  tournament: /home/u/cup.tor, 3 pilots\n",
          "  pilot: /home/u/bolt.plr, named \"Bolt \u00c5\"\n",
          "  tournament: a new tournament, 3 pilots\n", "  pilot: a new pilot, named",
          "run-3.recovery\" cannot be read.\n"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
    QCOMPARE(describe_left_recoveries({}),
             QStringLiteral("No unsaved work is kept for recovery.\n"));
}

void TestRecoveryCopy::keeper_gathers_changes_into_one_write()
{
    QTemporaryDir dir;
    RecoveryStore store(dir.path());
    int snapshots = 0;
    RecoveryKeeper keeper(store, [&] {
        ++snapshots;
        return full_copy();
    });
    keeper.set_delay(20ms);
    keeper.schedule();
    keeper.schedule();
    keeper.schedule();
    QTRY_COMPARE(snapshots, 1);
    keeper.wait();
    const Result<RecoveryCopy> written =
        decode_recovery_copy(testing::read_bytes(store.file()), store.file());
    QVERIFY2(written.ok(), qPrintable(written.error()));
    QCOMPARE(written.value(), full_copy());
}

void TestRecoveryCopy::keeper_tells_a_failure_once()
{
    QTemporaryDir dir;
    const QString not_a_folder = dir.filePath(QStringLiteral("file"));
    testing::write_bytes(not_a_folder, "x");
    RecoveryStore store(not_a_folder + QStringLiteral("/recovery"));
    RecoveryKeeper keeper(store, [] { return full_copy(); });
    QSignalSpy failed(&keeper, &RecoveryKeeper::write_failed);
    keeper.set_delay(1ms);
    keeper.schedule();
    QTRY_COMPARE(failed.size(), 1);
    keeper.schedule();
    QTest::qWait(50);
    keeper.wait();
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0][0].toString().contains(not_a_folder), qPrintable(failed[0][0].toString()));
}

QTEST_GUILESS_MAIN(TestRecoveryCopy)
#include "test_recovery_copy.moc"
