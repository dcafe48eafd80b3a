// Replacing a file through a temporary file beside it: what is left in the folder afterwards.
#include "files/file_replacement.h"
#include "files/item_file.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vrk;
using vrk::testing::read_bytes;
using vrk::testing::write_bytes;

namespace {

QStringList names_in(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

Status write_text(const QString& path, const QByteArray& bytes)
{
    return write_file_atomically(path, [&bytes](QIODevice& device) {
        return device.write(bytes) == bytes.size() ? Status::success()
                                                   : Status::failure(device.errorString());
    });
}

} // namespace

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
};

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
    const QStringList kept{".cup.pic.vrk-save-a1B2c3", ".cup.trn.vrk-save-a1B2c", "cup.trn.a1B2c3",
                           "other.txt"};
    for (const QString& name : kept)
        write_bytes(folder.filePath(name), "someone else's");
    write_bytes(folder.filePath(QStringLiteral(".cup.trn.vrk-save-a1B2c3")), "interrupted");
    write_bytes(folder.filePath(QStringLiteral(".cup.trn.vrk-save-ZZZ999")), "interrupted");
    // A link of that name is not ours to remove, nor is what it leads to.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("other.txt")),
                        folder.filePath(QStringLiteral(".cup.trn.vrk-save-Link00"))));

    QVERIFY(write_text(folder.filePath(QStringLiteral("cup.trn")), "new").ok());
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
    QVERIFY(file.open().ok());
    QCOMPARE(file.device().write("new"), 3);
    QVERIFY(commit_replacements({&file}).ok());
    QCOMPARE(read_bytes(target), QByteArray("new"));
    QCOMPARE(names_in(dir.path()), QStringList{"cup.trn"});

    // While it is being written, only the temporary file knows the new contents.
    QStringList seen;
    const Status written = write_file_atomically(target, [&](QIODevice& device) {
        device.write("newer");
        seen = names_in(dir.path());
        return Status::success();
    });
    QVERIFY(written.ok());
    QCOMPARE(read_bytes(target), QByteArray("newer"));
    for (const QString& name : seen)
        QVERIFY2(name == u"cup.trn" || is_replacement_leftover(name, QStringLiteral("cup.trn")),
                 qPrintable(name));
}

void TestFileReplacement::a_failed_save_leaves_the_folder_as_it_was()
{
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("cup.tor"));
    write_bytes(target, "old");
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
    const Status pair = write_files_atomically({{target, "new"}, {folder_in_the_way, "new"}});
    QVERIFY(!pair);
    QVERIFY2(pair.error().contains(u"it is a folder"), qPrintable(pair.error()));
    QCOMPARE(read_bytes(target), QByteArray("old"));
    QCOMPARE(names_in(dir.path()), (QStringList{"cup.tor", "in the way"}));
}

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
    QCOMPARE(int(info.st_mode & 07777), new_mode);
}

void TestFileReplacement::a_link_stays_a_link()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QDir().mkpath(folder.filePath(QStringLiteral("real")));
    const QString real = folder.filePath(QStringLiteral("real/cup.tor"));
    const QString link = folder.filePath(QStringLiteral("cup.tor"));
    write_bytes(real, "old");
    QVERIFY(QFile::link(real, link));
    QVERIFY(write_text(link, "new").ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read_bytes(real), QByteArray("new"));
    QCOMPARE(names_in(folder.filePath(QStringLiteral("real"))), QStringList{"cup.tor"});
}

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "test_file_replacement.moc"
