// Replacing a file through a temporary file beside it: what is left in the folder afterwards.
#include "files/content_sum.h"
#include "files/file_replacement.h"
#include "files/item_file.h"
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "support/non_regular_files.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vrk;
using vrk::testing::read_bytes;
using vrk::testing::write_bytes;

namespace {

// Lists everything in a folder, sorted by name, so a test can compare it with a sorted list.
// Hidden is needed because the temporary files begin with a dot, and System because pipes and
// links that lead nowhere are otherwise left out.
QStringList names_in(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Saves bytes through the callback form of the atomic write. A short write becomes a failure that
// carries the device's own message, so the save is given up instead of putting a cut-off file in
// place.
Status write_text(const QString& path, const QByteArray& bytes)
{
    return write_file_atomically(path, [&bytes](QIODevice& device) {
        return device.write(bytes) == bytes.size() ? Status::success()
                                                   : Status::failure(device.errorString());
    });
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first fills the
// table from which the test of the same name is run once per row. The tests that touch files make
// a QTemporaryDir of their own, so they can compare the full list of names in it. What belongs to
// the whole process, such as the umask and the release function, is set by the test that needs it.
class TestFileReplacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leftover_names_data();
    void leftover_names();
    void a_save_removes_only_its_own_leftovers();
    void the_temporary_file_sits_beside_the_target();
    void a_failed_save_leaves_the_folder_as_it_was();
    void permissions_data();
    void permissions();
    void a_link_stays_a_link();
    void a_dangling_link_leads_to_the_new_file();
    void what_is_no_file_is_not_replaced_data();
    void what_is_no_file_is_not_replaced();
    void long_names_data();
    void long_names();
    void long_names_keep_their_leftovers_apart();
    void a_folder_lock_waits_for_the_holder();
    void a_wait_for_a_folder_lock_can_be_abandoned();
    void a_folder_that_may_not_be_written_data();
    void a_folder_that_may_not_be_written();
    void only_a_folder_that_refuses_new_files_is_worked_around_data();
    void only_a_folder_that_refuses_new_files_is_worked_around();
    void a_sync_that_fails_while_a_large_file_is_written_fails_the_save();
    void content_sum_data();
    void content_sum();
    void an_interrupted_pair_is_finished_data();
    void an_interrupted_pair_is_finished();
    void the_replaced_files_go_to_the_programs_release_data();
    void the_replaced_files_go_to_the_programs_release();
};

// The rows change one part of the name at a time: the leading dot, the target's name, the marker,
// and the six letters or digits at the end. Only the first has all of them right for cup.trn.
void TestFileReplacement::leftover_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("leftover");
    QTest::newRow("leftover") << ".cup.trn.vrk-save-a1B2c3" << true;
    QTest::newRow("five random characters") << ".cup.trn.vrk-save-a1B2c" << false;
    QTest::newRow("seven random characters") << ".cup.trn.vrk-save-a1B2c3d" << false;
    QTest::newRow("not alphanumeric") << ".cup.trn.vrk-save-a1B2c." << false;
    QTest::newRow("another target") << ".cup.pic.vrk-save-a1B2c3" << false;
    QTest::newRow("without the dot") << "cup.trn.vrk-save-a1B2c3" << false;
    QTest::newRow("a save file of another program") << "cup.trn.a1B2c3" << false;
    QTest::newRow("the target") << "cup.trn" << false;
}

void TestFileReplacement::leftover_names()
{
    QFETCH(QString, name);
    QFETCH(bool, leftover);
    QCOMPARE(is_replacement_leftover(name, QStringLiteral("cup.trn")), leftover);
}

void TestFileReplacement::a_save_removes_only_its_own_leftovers()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // Near misses that a save of cup.trn must leave alone: another target's leftover, one with
    // five characters at the end instead of six, a name without dot and marker, and a plain file.
    const QStringList kept{".cup.pic.vrk-save-a1B2c3", ".cup.trn.vrk-save-a1B2c", "cup.trn.a1B2c3",
                           "other.txt"};
    for (const QString& name : kept)
        write_bytes(folder.filePath(name), "someone else's");
    // Two leftovers of the same target, so that removing just the first one found would not be
    // enough.
    write_bytes(folder.filePath(QStringLiteral(".cup.trn.vrk-save-a1B2c3")), "interrupted");
    write_bytes(folder.filePath(QStringLiteral(".cup.trn.vrk-save-ZZZ999")), "interrupted");
    // A link of that name is not ours to remove, nor is what it leads to.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("other.txt")),
                        folder.filePath(QStringLiteral(".cup.trn.vrk-save-Link00"))));

    QVERIFY(write_text(folder.filePath(QStringLiteral("cup.trn")), "new").ok());
    // The two interrupted files are missing from this list on purpose. It is sorted because
    // names_in gives its names in order.
    QStringList expected = kept + QStringList{".cup.trn.vrk-save-Link00", "cup.trn"};
    expected.sort();
    QCOMPARE(names_in(dir.path()), expected);
    QCOMPARE(read_bytes(folder.filePath(QStringLiteral("cup.trn"))), QByteArray("new"));
    QCOMPARE(read_bytes(folder.filePath(QStringLiteral("other.txt"))),
             QByteArray("someone else's"));
}

void TestFileReplacement::the_temporary_file_sits_beside_the_target()
{
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("cup.trn"));
    write_bytes(target, "old");
    FileReplacement file(target);
    // The three steps that write_file_atomically otherwise takes care of: open, write to the
    // device, commit. The target gets the new bytes with the commit.
    QVERIFY(file.open().ok());
    QCOMPARE(file.device().write("new"), 3);
    QVERIFY(commit_replacements({&file}).ok());
    QCOMPARE(read_bytes(target), QByteArray("new"));
    QCOMPARE(names_in(dir.path()), QStringList{"cup.trn"});

    // While it is being written, only the temporary file knows the new contents.
    QStringList seen;
    // The names are only collected in the callback and checked after it, because QVERIFY2 returns
    // from the function it stands in and this one has to return a Status.
    const Status written = write_file_atomically(target, [&](QIODevice& device) {
        device.write("newer");
        seen = names_in(dir.path());
        return Status::success();
    });
    QVERIFY(written.ok());
    QCOMPARE(read_bytes(target), QByteArray("newer"));
    // Both outcomes are accepted: the target alone, when the temporary file has no name yet, or
    // the target with a name that the clean-up would recognise.
    for (const QString& name : seen)
        QVERIFY2(name == u"cup.trn" || is_replacement_leftover(name, QStringLiteral("cup.trn")),
                 qPrintable(name));
}

void TestFileReplacement::a_failed_save_leaves_the_folder_as_it_was()
{
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("cup.tor"));
    write_bytes(target, "old");
    // Writes 100000 bytes before it fails, so there is something to throw away. The text of the
    // failure comes back inside the message that names the target.
    const Status refused = write_file_atomically(target, [](QIODevice& device) {
        device.write(QByteArray(100000, 'x'));
        return Status::failure(QStringLiteral("the value cannot be stored"));
    });
    QVERIFY(!refused);
    QCOMPARE(refused.error(),
             QStringLiteral("Cannot write \"%1\": the value cannot be stored.").arg(target));
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(names_in(dir.path()), QStringList{"cup.tor"});

    // Two files: the second cannot be created, so the first is not replaced either.
    const QString folder_in_the_way = QDir(dir.path()).filePath(QStringLiteral("in the way"));
    QDir().mkpath(folder_in_the_way);
    // The good target stands first, so a save that replaced files one by one would already have
    // changed it when it met the folder.
    const Status pair = write_files_atomically({{target, "new"}, {folder_in_the_way, "new"}});
    QVERIFY(!pair);
    QVERIFY2(pair.error().contains(u"it is a folder"), qPrintable(pair.error()));
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(names_in(dir.path()), (QStringList{"cup.tor", "in the way"}));
}

// A new file gets 0666 less the umask, and 0666 without the bits of 022 is 0644. The other two
// modes are not what the umask would give, so they can only come from the old file.
void TestFileReplacement::permissions_data()
{
    QTest::addColumn<int>("old_mode"); // -1: no old file
    QTest::addColumn<int>("new_mode");
    QTest::newRow("new file, umask 022") << -1 << 0644;
    QTest::newRow("kept from the old file") << 0640 << 0640;
    QTest::newRow("kept when it is unusual") << 0604 << 0604;
}

void TestFileReplacement::permissions()
{
    QFETCH(int, old_mode);
    QFETCH(int, new_mode);
    // The umask belongs to the process, not to the test, so the old value is kept. It is set here
    // because the expected mode of the first row depends on it.
    const mode_t mask = ::umask(022);
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("pilot.plr"));
    if (old_mode >= 0) {
        write_bytes(target, "old");
        ::chmod(QFile::encodeName(target).constData(), mode_t(old_mode));
    }
    QVERIFY(write_text(target, "new").ok());
    struct stat info {};
    ::stat(QFile::encodeName(target).constData(), &info);
    ::umask(mask);
    // The mask 07777 drops the file type from st_mode and keeps the permissions with the set-user,
    // set-group and sticky bits, so an extra bit there would fail the comparison too.
    QCOMPARE(int(info.st_mode & 07777), new_mode);
}

void TestFileReplacement::a_link_stays_a_link()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // The real file lies in another folder than the link, which shows whether the save follows the
    // link: the new bytes must arrive there, and no temporary file may stay there.
    QDir().mkpath(folder.filePath(QStringLiteral("real")));
    const QString real = folder.filePath(QStringLiteral("real/cup.tor"));
    const QString link = folder.filePath(QStringLiteral("cup.tor"));
    write_bytes(real, "old");
    QVERIFY(QFile::link(real, link));
    QVERIFY(write_text(link, "new").ok());
    // Reading through the link would give the new text even if a regular file had taken its place,
    // so the link itself is checked.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read_bytes(real), QByteArray("new"));
    QCOMPARE(names_in(folder.filePath(QStringLiteral("real"))), QStringList{"cup.tor"});
}

void TestFileReplacement::a_dangling_link_leads_to_the_new_file()
{
    // A link to a link to a file not there yet: the file is made at the end, the links stay.
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // QFile::link makes a symbolic link here, which may name a file that does not exist. The chain
    // is cup.tor to middle.tor to end.tor.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("middle.tor")),
                        folder.filePath(QStringLiteral("cup.tor"))));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("end.tor")),
                        folder.filePath(QStringLiteral("middle.tor"))));
    QVERIFY(write_text(folder.filePath(QStringLiteral("cup.tor")), "new").ok());
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("cup.tor"))).isSymLink());
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("middle.tor"))).isSymLink());
    QCOMPARE(read_bytes(folder.filePath(QStringLiteral("end.tor"))), QByteArray("new"));
    QCOMPARE(names_in(dir.path()), (QStringList{"cup.tor", "end.tor", "middle.tor"}));
}

// Each kind comes with the reason the save must give for it, so the test can compare the whole
// message.
void TestFileReplacement::what_is_no_file_is_not_replaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const auto& [kind, reason] : vrk::testing::refused_targets(true))
        QTest::newRow(kind) << kind << reason;
}

void TestFileReplacement::what_is_no_file_is_not_replaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString target = vrk::testing::make_special_file(dir.path(), kind);
    // The type is noted first and compared after both attempts, because a replaced target would
    // have become a regular file.
    const unsigned type = vrk::testing::file_type(target);
    const QStringList before = names_in(dir.path());
    // Refused before anything is written.
    bool written = false;
    // The callback only notes that it was called. The flag must stay false, so the refusal has to
    // come before the contents are asked for.
    const Status refused = write_file_atomically(target, [&written](QIODevice&) {
        written = true;
        return Status::success();
    });
    QVERIFY(!refused);
    QCOMPARE(refused.error(), QStringLiteral("Cannot write \"%1\": %2.").arg(target, reason));
    QVERIFY(!written);
    QCOMPARE(vrk::testing::file_type(target), type);
    QCOMPARE(names_in(dir.path()), before);

    // With a regular file beside it, neither is replaced.
    const QString other = QDir(dir.path()).filePath(QStringLiteral("other.tor"));
    write_bytes(other, "old");
    // The regular file is named first, so it is the one that would be changed if the refused
    // target were noticed too late.
    const Status pair = write_files_atomically({{other, "new"}, {target, "new"}});
    QVERIFY(!pair);
    QCOMPARE(read_bytes(other), QByteArray("old"));
    QCOMPARE(vrk::testing::file_type(target), type);
    QStringList with_other = before + QStringList{"other.tor"};
    with_other.sort();
    QCOMPARE(names_in(dir.path()), with_other);
}

void TestFileReplacement::long_names_data()
{
    // A name of 238 bytes gives a temporary name of 238 + 17 = 255, which just fits; 239 gives 256
    // and is the first that has to be shortened. 255 is the longest target name possible.
    QTest::addColumn<QString>("name");
    // ".NAME.vrk-save-XXXXXX" is 17 bytes longer than the name; a name takes 255 bytes.
    for (int length : {238, 239, 250, 255})
        QTest::addRow("%d characters", length)
            << QString(length - 4, u'n') + QStringLiteral(".tor");
    // Cut where a character ends, not inside its bytes.
    QTest::newRow("two-byte characters") << QString(125, u'\u00e9') + QStringLiteral(".tor");
    // The name is 1 + 62 * 4 + 4 = 253 bytes long, and the row before it 125 * 2 + 4 = 254, so
    // both need a shortened temporary name. The single "a" shifts the wide characters by one byte,
    // so they do not start at multiples of four.
    QTest::newRow("four-byte characters") << QStringLiteral("a") +
                                                 QString::fromUcs4(U"\U0001F600").repeated(62) +
                                                 QStringLiteral(".tor");
}

void TestFileReplacement::long_names()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(name);
    write_bytes(target, "old");
    const Status written = write_file_atomically(target, [](QIODevice& device) {
        device.write("new");
        return Status::success();
    });
    QVERIFY2(written, qPrintable(written.error()));
    QCOMPARE(read_bytes(target), QByteArray("new"));
    // The listing must hold the full name: only the temporary file's name may be shortened, not
    // the target's.
    QCOMPARE(names_in(dir.path()), QStringList{name});

    // The temporary file, caught while it has its name: a name the folder takes, in whole
    // characters, that the clean-up knows.
    FileReplacement file(target);
    QVERIFY(file.open().ok());
    QCOMPARE(file.device().write("newer"), 5);
    // Asked between open and commit, while the temporary file is still there. The cast needs the
    // device to be a QFile.
    QString temporary = static_cast<QFile&>(file.device()).fileName();
    QVERIFY(commit_replacements({&file}).ok());
    temporary = QFileInfo(temporary).fileName();
    // The limit counts bytes, so the name is measured in its encoded form and not in QString
    // units.
    QVERIFY2(QFile::encodeName(temporary).size() <= 255, qPrintable(temporary));
    // A QString cut between the two UTF-16 halves of a character such as U+1F600 cannot be encoded
    // properly, and would not come back the same.
    QCOMPARE(QFile::decodeName(QFile::encodeName(temporary)), temporary);
    // left(50) counts UTF-16 units, not bytes. Even a shortened name has to keep this much of the
    // target's name.
    QVERIFY2(temporary.startsWith(u'.' + name.left(50)), qPrintable(temporary));
    QVERIFY2(is_replacement_leftover(temporary, name), qPrintable(temporary));
    QCOMPARE(read_bytes(target), QByteArray("newer"));
}

void TestFileReplacement::long_names_keep_their_leftovers_apart()
{
    // Two names alike in their first 245 characters; an interrupted save of each left its
    // temporary file.
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // The full names have 250 bytes, and 250 + 17 = 267 does not fit into 255. At most 255 - 17 =
    // 238 bytes of the target's name can stay, and the first difference comes after 245, so the
    // shortened names must differ in some other way.
    const QString start(245, u'n');
    const QString first = start + QStringLiteral("1.tor");
    const QString second = start + QStringLiteral("2.tor");
    // Returns the name a save of this file would use, or an empty string when the save could not
    // be started. The replacement goes out of scope without a commit, so only the name is kept;
    // files of these names are written by hand further down.
    const auto temporary_name = [&folder](const QString& name) {
        FileReplacement file(folder.filePath(name));
        if (!file.open().ok() || file.device().write("x") != 1)
            return QString();
        // The name is known once it is synced, as before the rename.
        const QString path = static_cast<QFile&>(file.device()).fileName();
        return QFileInfo(path).fileName();
    };
    const QString first_leftover = temporary_name(first);
    const QString second_leftover = temporary_name(second);
    QVERIFY(!first_leftover.isEmpty() && !second_leftover.isEmpty());
    QVERIFY(is_replacement_leftover(first_leftover, first));
    // If one target's leftover passed for the other's, saving one file could delete the temporary
    // file of a save of the other that is still running.
    QVERIFY(!is_replacement_leftover(first_leftover, second));
    QVERIFY(!is_replacement_leftover(second_leftover, first));
    write_bytes(folder.filePath(first_leftover), "interrupted");
    write_bytes(folder.filePath(second_leftover), "interrupted");

    // This save clears away the first name's leftover and must not touch the second's.
    QVERIFY(write_text(folder.filePath(first), "new").ok());
    QStringList expected{first, second_leftover};
    expected.sort();
    QCOMPARE(names_in(dir.path()), expected);
}

void TestFileReplacement::a_folder_lock_waits_for_the_holder()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QDir().mkpath(folder.filePath(QStringLiteral("other")));
    const QString trn = folder.filePath(QStringLiteral("cup.trn"));
    const QString pic = folder.filePath(QStringLiteral("other/cup.pic"));
    std::atomic<bool> released = false;
    std::atomic<bool> second_held = false;
    // Declared outside the block so that it can be joined after the first locks are gone. Joined
    // inside, it would wait for a thread that is itself waiting for those locks.
    std::thread second;
    {
        // Held up to the closing brace of this block, which is what lets the second thread go on.
        const FolderLocks first({trn, pic});
        // The other holder names the folders the other way round: no wait on each other.
        second = std::thread([&] {
            // Returns only when both folders are held, so the flag set after it tells the main
            // thread that the wait is over.
            const FolderLocks locks({pic, trn});
            second_held = true;
            QVERIFY(released);
        });
        // Gives the second thread time to reach the lock. A thread that starts later than this
        // does not make the check below fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QVERIFY(!second_held);
        // Must be set before the block ends: the second thread may get the locks the moment they
        // are let go, and it checks this flag right away.
        released = true;
    }
    second.join();
    QVERIFY(second_held);
    // Nothing was added to either folder for the lock.
    QCOMPARE(names_in(dir.path()), QStringList{"other"});
    // The lock's folders are looked at after both holders are done, so a lock file left by either
    // would show.
    QVERIFY(names_in(folder.filePath(QStringLiteral("other"))).isEmpty());
}

void TestFileReplacement::a_wait_for_a_folder_lock_can_be_abandoned()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QDir().mkpath(folder.filePath(QStringLiteral("other")));
    const QString trn = folder.filePath(QStringLiteral("cup.trn"));
    const QString pic = folder.filePath(QStringLiteral("other/cup.pic"));
    // The waiting thread reads this through a reference, so it is declared before the future and
    // outlives it.
    std::atomic<bool> ending = false;
    // Declared outside the block because the destructor of a future from std::async waits for its
    // thread. If a check returns early, the locks in the block go first and the thread can finish;
    // the other way round the test would hang.
    std::future<bool> gave_up;
    {
        // Only the photo script's folder is held by another.
        const FolderLocks first({pic});
        gave_up = std::async(std::launch::async, [&] {
            // The function passed in tells the wait whether to give up. The folder of trn is free
            // and that of pic is taken, so this wait cannot end by itself while the first locks
            // are held.
            const FolderLocks waiting({trn, pic}, [&ending] { return ending.load(); });
            // Having given up, it holds nothing: the first folder is free at once.
            const FolderLocks taken({trn}, [] { return true; });
            // The second set of locks gives up as soon as it would have to wait, so its not having
            // given up shows that the folder of trn was free, although the abandoned object still
            // exists.
            return waiting.gave_up() && !taken.gave_up();
        });
        // A timeout is the wanted result here: the thread is still waiting, and has not given up
        // before being asked to.
        QCOMPARE(gave_up.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        ending = true;
        // The limited wait comes before get(), which would block for as long as the thread does.
        QVERIFY2(gave_up.wait_for(std::chrono::seconds(10)) == std::future_status::ready,
                 "the wait went on");
        QVERIFY(gave_up.get());
    }
    // Not abandoned, the wait ends as the holder lets go.
    QVERIFY(!FolderLocks({trn, pic}, [] { return false; }).gave_up());
}

void TestFileReplacement::a_folder_that_may_not_be_written_data()
{
    // The second column tells whether the save is expected to succeed although no temporary file
    // can be made. That holds for the rows with one existing regular file, which can be written in
    // place; a new file, a pair and a pipe are refused.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("written");
    QTest::newRow("project") << "project" << true;
    QTest::newRow("pilot") << "pilot" << true;
    // The old file has 5000 bytes and the new text three, so writing in place also has to cut off
    // what is left of the old contents.
    QTest::newRow("shorter than before") << "shorter" << true;
    QTest::newRow("a new file") << "new" << false;
    QTest::newRow("two files together") << "pair" << false;
    QTest::newRow("a named pipe") << "named pipe" << false;
}

void TestFileReplacement::a_folder_that_may_not_be_written()
{
    QFETCH(QString, what);
    QFETCH(bool, written);
    QTemporaryDir dir;
    // A folder inside the temporary one, so that only this one is made unwritable and the pipe can
    // still be made outside it.
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/file");
    const QString other = folder + QStringLiteral("/other");
    const QByteArray old_bytes(5000, 'o');
    if (what == u"named pipe")
        QVERIFY(QFile::rename(vrk::testing::make_special_file(dir.path(), what), target));
    else if (what != u"new")
        write_bytes(target, old_bytes);
    // Everything the test needs in the folder has to be there before the next step makes it
    // unwritable.
    write_bytes(other, "other");
    TournamentProject project;
    project.pilot_paths = QStringList{QStringLiteral("/pilots/ace.plr")};
    PilotRecord pilot;
    pilot.name = QStringLiteral("Ace");
    const vrk::testing::UnwritableFolder locked(folder);
    // Where the folder cannot be made unwritable, the saves would take the ordinary way and show
    // nothing about this one, so the test is skipped with the reason.
    if (!locked.made())
        QSKIP(qPrintable(locked.reason()));
    const QStringList names = names_in(folder);

    // The rows "shorter", "new" and "named pipe" share the last branch and differ only in what
    // stood at the target beforehand.
    Status status = Status::success();
    QByteArray expected = "new";
    if (what == u"project")
        status = write_tournament_project(target, project);
    else if (what == u"pilot")
        status = write_pilot_file(target, pilot);
    else if (what == u"pair")
        status = write_files_atomically({{target, "new"}, {other, "new"}});
    else
        status = write_text(target, expected);
    QCOMPARE(status.ok(), written);
    // Holds for success and failure alike: no temporary file is left, and in the "new" row no
    // target has been made.
    QCOMPARE(names_in(folder), names);
    if (!written) {
        QVERIFY2(status.error().startsWith(QStringLiteral("Cannot write \"%1\": ").arg(target)),
                 qPrintable(status.error()));
        // The new file has no old contents to compare, and a pipe does not hold any.
        if (what != u"named pipe" && what != u"new")
            QCOMPARE(read_bytes(target), old_bytes);
        QCOMPARE(read_bytes(other), QByteArray("other"));
        return;
    }
    // Written in place, exactly as through a new file.
    if (what == u"project") {
        // The same project written to memory gives the bytes to expect, so the test does not
        // repeat the file format. The pilot below is handled the same way.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_tournament_project(buffer, project).ok());
        expected = buffer.data();
    } else if (what == u"pilot") {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_pilot_file(buffer, pilot).ok());
        expected = buffer.data();
    }
    QCOMPARE(read_bytes(target), expected);
}

void TestFileReplacement::only_a_folder_that_refuses_new_files_is_worked_around_data()
{
    QTest::addColumn<QString>("error");  // as strace names it
    // The texts are those the system gives for the errors, as the save's message has to carry
    // them.
    QTest::addColumn<QString>("reason"); // empty: written in place
    QTest::newRow("no room") << "ENOSPC"
                             << "No space left on device";
    QTest::newRow("quota") << "EDQUOT"
                           << "Disk quota exceeded";
    QTest::newRow("too many open files") << "EMFILE"
                                         << "Too many open files";
    QTest::newRow("I/O error") << "EIO"
                               << "Input/output error";
    QTest::newRow("permission denied") << "EACCES"
                                       << "";
    QTest::newRow("not permitted") << "EPERM"
                                   << "";
    QTest::newRow("read-only mount") << "EROFS"
                                     << "";
}

// The system refuses the temporary file (strace makes its openat fail): only a folder that may
// not be written is worked around by writing the file in place; any other failure is told,
// naming the file, and leaves the file and its folder as they were.
void TestFileReplacement::only_a_folder_that_refuses_new_files_is_worked_around()
{
    QFETCH(QString, error);
    QFETCH(QString, reason);
    // Without tracing no failure can be caused, so the test is skipped instead of failing.
    if (!vrk::testing::strace_can_trace())
        QSKIP("strace cannot trace here");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/cup.tor");
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    // Runs the replacement_writer helper under strace, saving the text "new" to the target. The
    // options come before the program's name, as strace needs them, and the exit code returned is
    // that of the traced program, which strace passes on.
    const auto save_traced = [&target](const QStringList& options) {
        QProcess writer;
        writer.setProcessEnvironment(vrk::testing::environment_for_tracing());
        writer.start(
            QStringLiteral("strace"),
            options + QStringList{QStringLiteral("-e"), QStringLiteral("trace=openat"),
                                  vrk::testing::test_program(QStringLiteral("replacement_writer")),
                                  target, QStringLiteral("new")});
        return vrk::testing::finish_run(writer, 30000);
    };

    // Which of the writer's openat calls makes the temporary file, counted in a save that
    // succeeds: Qt makes it unnamed in the folder where it can, else under its own name.
    write_bytes(target, "old");
    // strace shortens strings to 32 characters unless told otherwise, which could cut the marker
    // ".vrk-save-" off a long path, so -s raises the limit.
    QCOMPARE(save_traced({QStringLiteral("-s"), QStringLiteral("4096"), QStringLiteral("-o"), log})
                 .exit_code,
             0);
    QList<QByteArray> calls = read_bytes(log).split('\n');
    // The log also has other lines, such as the one for the exit. They must go, because the place
    // in this list is used as the number of the call.
    calls.removeIf([](const QByteArray& line) { return !line.startsWith("openat("); });
    const auto made = std::find_if(calls.cbegin(), calls.cend(), [](const QByteArray& call) {
        return call.contains("O_TMPFILE") ||
               (call.contains(".vrk-save-") && call.contains("O_CREAT"));
    });
    QVERIFY(made != calls.cend());
    // strace counts matching calls from 1 and the list from 0: a call found at index 41 is the
    // 42nd, so when=42.
    const qsizetype when = made - calls.cbegin() + 1;

    // The counting run has replaced the contents, so the old file is put back. This run then
    // starts from the same state, and the counted call is the same one again.
    write_bytes(target, "old");
    const QStringList names = names_in(folder);
    // strace's own log goes to /dev/null, since it would otherwise be mixed with the writer's
    // message on standard error, which is compared below. The injected option reads, for example,
    // inject=openat:error=ENOSPC:when=42.
    const vrk::testing::ProgramRun saved =
        save_traced({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                     QStringLiteral("inject=openat:error=%1:when=%2").arg(error).arg(when)});
    // Checked before the two outcomes part, as neither may leave a file behind.
    QCOMPARE(names_in(folder), names);
    if (reason.isEmpty()) {
        QVERIFY2(saved.exit_code == 0, qPrintable(saved.err));
        QCOMPARE(read_bytes(target), QByteArray("new"));
        return;
    }
    QCOMPARE(saved.exit_code, 1);
    QCOMPARE(saved.err.trimmed(), QStringLiteral("Cannot write \"%1\": %2.").arg(target, reason));
    QCOMPARE(read_bytes(target), QByteArray("old"));
}

// A large file is synced while it is written, and the system tells a write that failed on its
// way to the disk to one of those syncs only: the save must still fail, and say why.
void TestFileReplacement::a_sync_that_fails_while_a_large_file_is_written_fails_the_save()
{
    if (!vrk::testing::strace_can_trace())
        QSKIP("strace cannot trace here");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cup.trn"));
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    // Saves 12 MiB with the helper, which pauses 400 ms after 4, 8 and 12 MiB. An empty injection
    // only logs the syncs. The option -f makes strace follow the helper's threads too, without
    // which syncs made outside the main thread would be missed.
    const auto save_traced = [&](const QString& injection) {
        QProcess writer;
        writer.setProcessEnvironment(vrk::testing::environment_for_tracing());
        QStringList options{QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                            QStringLiteral("trace=fdatasync")};
        if (!injection.isEmpty())
            options << QStringLiteral("-e") << injection;
        writer.start(QStringLiteral("strace"),
                     options << vrk::testing::test_program(QStringLiteral("replacement_writer"))
                             << QStringLiteral("--large") << target << QStringLiteral("12"));
        return vrk::testing::finish_run(writer, 60000);
    };

    write_bytes(target, "old");
    // A run without a fault comes first, to show that the file is synced while it grows; otherwise
    // the second run would have no such sync to fail.
    const vrk::testing::ProgramRun saved = save_traced({});
    QVERIFY2(saved.exit_code == 0, qPrintable(saved.err));
    // 12 shifted left by 20 bits is 12 * 1048576 = 12582912 bytes, the full size asked for.
    QCOMPARE(QFileInfo(target).size(), qint64(12) << 20);
    // Syncs while it grows (two at least, on a busy machine), and the one at the end.
    QVERIFY2(read_bytes(log).count("fdatasync(") >= 3, read_bytes(log).constData());

    // The second of those made while the file was written fails; the one at the end (the first
    // of its thread: strace counts by thread) does not.
    write_bytes(target, "old");
    const vrk::testing::ProgramRun failed =
        save_traced(QStringLiteral("inject=fdatasync:error=EIO:when=2"));
    QCOMPARE(failed.exit_code, 1);
    QCOMPARE(failed.err.trimmed(),
             QStringLiteral("Cannot write \"%1\": Input/output error.").arg(target));
    // All the bytes could be written and only a sync failed, yet the target must not have been
    // replaced.
    QCOMPARE(read_bytes(target), QByteArray("old"));
    // The log is listed because it lies in the same folder as the target; a temporary file would
    // show as a third name.
    QCOMPARE(names_in(dir.path()),
             QStringList({QStringLiteral("calls.log"), QStringLiteral("cup.trn")}));
}

// Bytes that differ from one position to the next, `count` of them.
QByteArray pattern(qsizetype count)
{
    // Can stay uninitialized because the loop sets every byte. The cast keeps the low eight bits:
    // position 40 gives 280 + 3 = 283, stored as 27. The sums in content_sum_data belong to
    // exactly these bytes, so changing the formula means working them out again.
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 13);
    return bytes;
}

void TestFileReplacement::content_sum_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("sum"); // as `xxhsum -H1` gives it
    // Around the 32-byte stripe and the 8-, 4- and 1-byte steps of the tail.
    const QList<std::pair<int, const char*>> sums{
        {0, "ef46db3751d8e999"},    {1, "e934a84adb052768"},  {3, "9ff70a635a6209ab"},
        {4, "ae5acdc00a55ac41"},    {8, "87116b3365b924eb"},  {31, "2fd3d6a9848e978e"},
        {32, "d64d05cde4e6fd61"},   {33, "b8349b79d9b3425e"}, {100, "dad76c5e3ed40107"},
        {65537, "65c32ae2b323ab8e"}};
    for (const auto& [count, sum] : sums)
        QTest::addRow("%d bytes", count) << count << QByteArray(sum);
}

void TestFileReplacement::content_sum()
{
    QFETCH(int, count);
    QFETCH(QByteArray, sum);
    const QByteArray bytes = pattern(count);
    // However the writes split the bytes.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(31), qsizetype(33),
                                  qsizetype(4096), bytes.size() + 1}) {
        // A fresh sum for each piece size, as bytes already added would count towards the next
        // one.
        ContentSum added;
        // The last piece is cut to what is left: 100 bytes in pieces of 33 are added as 33, 33, 33
        // and 1. A piece one larger than the data adds it all in one call, and with no data
        // nothing is added at all.
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            added.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        QVERIFY2(added.hex() == sum, qPrintable(QStringLiteral("in pieces of %1").arg(piece)));
    }
}

void TestFileReplacement::an_interrupted_pair_is_finished_data()
{
    QTest::addColumn<bool>("sha1"); // a note of version 1, as earlier exports wrote
    QTest::addColumn<bool>("changed");
    QTest::newRow("version 2") << false << false;
    QTest::newRow("version 2, a file changed") << false << true;
    QTest::newRow("version 1") << true << false;
    QTest::newRow("version 1, a file changed") << true << true;
}

void TestFileReplacement::an_interrupted_pair_is_finished()
{
    QFETCH(bool, sha1);
    QFETCH(bool, changed);
    // What a kill after the note's sync leaves: both old scripts, both new ones in their
    // temporary files, and the note naming them.
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString trn = folder.filePath(QStringLiteral("cup.trn"));
    const QString pic = folder.filePath(QStringLiteral("cup.pic"));
    write_bytes(trn, "old tournament script");
    write_bytes(pic, "old photo script");
    // The order matters further down: the tournament script's file comes first and the photo
    // script's second, and the last characters of the names, 3 and 6, tell which target each
    // belongs to.
    const QList<std::pair<QString, QByteArray>> written{
        {folder.filePath(QStringLiteral(".cup.trn.vrk-save-a1B2c3")), pattern(5000)},
        {folder.filePath(QStringLiteral(".cup.pic.vrk-save-d4E5f6")), pattern(700)}};
    // Builds the note by hand: a line with the version, one line for each file, and "end" as the
    // last line, added when it is written. Version 1 carries SHA-1 sums and version 2 those of
    // ContentSum.
    QByteArray note = sha1 ? "vrk-pair 1\n" : "vrk-pair 2\n";
    for (const auto& [temporary, bytes] : written) {
        write_bytes(temporary, bytes);
        ContentSum sum;
        sum.add(bytes);
        const QByteArray hex =
            sha1 ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() : sum.hex();
        const QString target = temporary.endsWith(u'3') ? trn : pic;
        // Each line holds the size, the sum, the temporary file and its target, separated by
        // spaces. The paths are percent-encoded, so a space or a line break in one cannot be taken
        // for a separator.
        note += QByteArray::number(bytes.size()) + ' ' + hex + ' ' +
                QFile::encodeName(temporary).toPercentEncoding() + ' ' +
                QFile::encodeName(target).toPercentEncoding() + '\n';
    }
    write_bytes(folder.filePath(QStringLiteral(".vrk-pair-0123abcd")), note + "end\n");
    if (changed) {
        // Changed after the note took its sum. The size stays at 700 and only the byte at 350 is
        // one higher, so the sizes still agree and only the sum can tell.
        QByteArray bytes = pattern(700);
        bytes[350] = static_cast<char>(bytes.at(350) + 1);
        write_bytes(written.at(1).first, bytes);
    }

    // The locks are taken before the clean-up and handed to it, so the folder is held while the
    // interrupted commit is finished or dropped.
    const FolderLocks locks({trn, pic});
    QVERIFY(finish_interrupted_commits(locks).ok());
    // Both new, or both old; the note and the temporary files gone either way.
    QCOMPARE(read_bytes(trn), changed ? QByteArray("old tournament script") : pattern(5000));
    // Only the photo script's temporary file was changed, yet the tournament script checked above
    // must stay old as well, since the pair counts as one.
    QCOMPARE(read_bytes(pic), changed ? QByteArray("old photo script") : pattern(700));
    QCOMPARE(names_in(dir.path()), (QStringList{"cup.pic", "cup.trn"}));
}

namespace {

// What the release below was given, and whether it takes the files.
bool s_release_takes = false;
// Kept outside the test class because the release is registered as a plain function and has no
// object to keep its results in.
std::vector<int> s_released; // its own copies of what it was given

// Makes its own copy of each descriptor, whichever answer it gives, so the test can still examine
// the files after the commit is done with the ones passed in. A copy refers to the same open file,
// and asking for 0 or above takes the lowest free number.
bool recording_release(std::span<const int> descriptors)
{
    for (const int descriptor : descriptors)
        s_released.push_back(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    return s_release_takes;
}

// Counts this process's open descriptors from /proc. The one opened to read the folder may be
// counted too, but that is so in both calls and cancels out in the comparison.
qsizetype open_descriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

// In the "first save" row the release would take files, but there are none to replace, so it must
// not have been given any.
void TestFileReplacement::the_replaced_files_go_to_the_programs_release_data()
{
    QTest::addColumn<bool>("old_files"); // the commit replaces files, or makes them
    QTest::addColumn<bool>("takes");     // the release holds them, or leaves them
    QTest::newRow("replaced, taken") << true << true;
    QTest::newRow("replaced, left") << true << false;
    QTest::newRow("first save") << false << true;
}

void TestFileReplacement::the_replaced_files_go_to_the_programs_release()
{
    QFETCH(bool, old_files);
    QFETCH(bool, takes);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QStringList targets{folder.filePath(QStringLiteral("cup.pic")),
                              folder.filePath(QStringLiteral("cup.trn"))};
    // Inode numbers identify the old files after new ones have taken over their names. In the row
    // without old files the list stays empty.
    std::vector<ino_t> old_inodes;
    for (const QString& target : targets) {
        if (!old_files)
            continue;
        write_bytes(target, "old " + QFile::encodeName(target));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        old_inodes.push_back(info.st_ino);
    }
    s_release_takes = takes;
    // The list outlives a row of the table, so what an earlier row recorded is cleared.
    s_released.clear();
    set_replaced_files_release(&recording_release);
    // Unregisters the function on every way out, also when a check returns early, so that later
    // commits do not call it.
    const auto unset = qScopeGuard([] { set_replaced_files_release(nullptr); });
    // Taken before any lock or replacement exists, as the number to come back to.
    const qsizetype descriptors_before = open_descriptors();
    {
        // The block ends the life of the locks and of both replacements before the descriptors are
        // counted again; whatever they still held open would spoil the count.
        const FolderLocks locks(targets);
        FileReplacement pic(targets.at(0), FileReplacement::InPlace::Refused);
        FileReplacement trn(targets.at(1), FileReplacement::InPlace::Refused);
        QVERIFY(pic.open().ok() && trn.open().ok());
        pic.device().write("new photo script");
        trn.device().write("new tournament script");
        QVERIFY(commit_replacements_together({&pic, &trn}, targets.at(1)).ok());
    }
    QCOMPARE(read_bytes(targets.at(0)), QByteArray("new photo script"));
    QCOMPARE(read_bytes(targets.at(1)), QByteArray("new tournament script"));
    QCOMPARE(names_in(dir.path()), (QStringList{"cup.pic", "cup.trn"}));
    // The release was given the replaced files themselves, unlinked now, and nothing when
    // nothing was replaced; this process holds none of them beside the release's copies.
    std::vector<ino_t> released_inodes;
    // A link count of 0 means that the file has lost its name and lives on only through open
    // descriptors, which is what the replaced files must have come to.
    for (const int descriptor : s_released) {
        struct stat info {};
        QCOMPARE(::fstat(descriptor, &info), 0);
        QCOMPARE(info.st_nlink, nlink_t(0));
        released_inodes.push_back(info.st_ino);
    }
    // Sorted on both sides, because the order in which the release gets the files is not part of
    // what is checked.
    std::sort(old_inodes.begin(), old_inodes.end());
    std::sort(released_inodes.begin(), released_inodes.end());
    QCOMPARE(released_inodes, old_inodes);
    // With two files replaced the count must be exactly two higher, for the recorded copies; with
    // none replaced it must be unchanged.
    QCOMPARE(open_descriptors(), descriptors_before + qsizetype(s_released.size()));
    for (const int descriptor : s_released)
        ::close(descriptor);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFileReplacement)
#include "test_file_replacement.moc"
