// Looking for a project's missing pilot files beside it.
#include "files/relink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;

namespace {

void make_file(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x\r\n");
}

QStringList with_folder(const QStringList& paths, const QString& folder)
{
    QStringList filled;
    for (const QString& path : paths)
        filled.append(QString(path).replace(QStringLiteral("%D"), folder));
    return filled;
}

} // namespace

class TestRelink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void path_parts_data();
    void path_parts();
    void finds_moved_pilots_data();
    void finds_moved_pilots();
    void locate_relinks_the_others_in_the_folder();
};

void TestRelink::path_parts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::newRow("windows") << "C:\\VRK\\CUP\\ACE.PLR"
                             << "ACE.PLR"
                             << "CUP";
    QTest::newRow("here") << "/home/me/cup/ace.plr"
                          << "ace.plr"
                          << "cup";
    QTest::newRow("mixed") << "C:\\VRK/cup\\ace.plr"
                           << "ace.plr"
                           << "cup";
    QTest::newRow("bare") << "ace.plr"
                          << "ace.plr"
                          << "";
    QTest::newRow("drive only") << "C:\\ACE.PLR"
                                << "ACE.PLR"
                                << "C:";
    QTest::newRow("root") << "/ace.plr"
                          << "ace.plr"
                          << "";
}

void TestRelink::path_parts()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QCOMPARE(last_path_part(path), file);
    QCOMPARE(last_folder_part(path), folder);
}

void TestRelink::finds_moved_pilots_data()
{
    // Files are made below the project's folder %D; the project file is %D/cup.tor.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<QList<int>>("ambiguous");

    QTest::newRow("made on Windows, lower case here")
        << QStringList{"cup/ace.plr", "cup/blaze.plr"}
        << QStringList{"C:\\VRK\\CUP\\ACE.PLR", "C:\\VRK\\CUP\\BLAZE.PLR"}
        << QStringList{"%D/cup/ace.plr", "%D/cup/blaze.plr"} << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("moved folder") << QStringList{"ace.plr", "pilots/blaze.plr"}
                                  << QStringList{"/gone/away/ace.plr",
                                                 "/gone/away/pilots/blaze.plr"}
                                  << QStringList{"%D/ace.plr", "%D/pilots/blaze.plr"}
                                  << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("existing entries stay")
        << QStringList{"ace.plr", "other/blaze.plr"}
        << QStringList{"%D/other/blaze.plr", "/gone/ace.plr"}
        << QStringList{"%D/other/blaze.plr", "%D/ace.plr"} << QList<int>{1} << QList<int>{};
    QTest::newRow("partly found") << QStringList{"ace.plr"}
                                  << QStringList{"/gone/ace.plr", "/gone/cobra.plr"}
                                  << QStringList{"%D/ace.plr", "/gone/cobra.plr"}
                                  << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("the folder of the same name wins")
        << QStringList{"other/ace.plr", "cup/ACE.plr", "ace.plr"}
        << QStringList{"C:\\VRK\\CUP\\ACE.PLR"} << QStringList{"%D/cup/ACE.plr"} << QList<int>{0}
        << QList<int>{};
    QTest::newRow("the same case wins")
        << QStringList{"a/ace.plr", "b/Ace.plr"} << QStringList{"/gone/Ace.plr"}
        << QStringList{"%D/b/Ace.plr"} << QList<int>{0} << QList<int>{};
    QTest::newRow("two folders: not relinked")
        << QStringList{"a/ace.plr", "b/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{0};
    QTest::newRow("two files differing only in case: not relinked")
        << QStringList{"Ace.plr", "ace.plr"} << QStringList{"C:\\ACE.PLR"}
        << QStringList{"C:\\ACE.PLR"} << QList<int>{0} << QList<int>{0};
    QTest::newRow("two levels down")
        << QStringList{"a/b/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"%D/a/b/ace.plr"} << QList<int>{0} << QList<int>{};
    QTest::newRow("three levels down is too far")
        << QStringList{"a/b/c/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{};
    QTest::newRow("a folder of the name is no pilot file")
        << QStringList{"ace.plr/inside"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{};
}

void TestRelink::finds_moved_pilots()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, paths);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const QString& file : files)
        make_file(QDir(folder).filePath(file));
    const RelinkSearch search =
        find_moved_pilots(with_folder(paths, folder), QDir(folder).filePath("cup.tor"));
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, missing);
    QFETCH(QList<int>, ambiguous);
    QCOMPARE(search.paths, with_folder(expected, folder));
    QCOMPARE(search.missing, missing);
    QCOMPARE(search.ambiguous, ambiguous);
    QCOMPARE(search.candidates.size(), ambiguous.size());
    for (const QStringList& found : search.candidates)
        QCOMPARE(found.size(), 2);
    QCOMPARE(search.still_missing(), search.missing.size() - search.relinked.size());
}

void TestRelink::locate_relinks_the_others_in_the_folder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    make_file(dir.filePath("picked/ace.plr"));
    make_file(dir.filePath("picked/BLAZE.PLR"));
    QStringList paths{"C:\\CUP\\ACE.PLR", "C:\\CUP\\BLAZE.PLR", "C:\\CUP\\COBRA.PLR",
                      dir.filePath("picked/ace.plr")};
    const QList<int> found = relink_in_folder(paths, {0, 1, 2}, dir.filePath("picked"));
    QCOMPARE(found, (QList<int>{0, 1}));
    QCOMPARE(paths.at(0), QFileInfo(dir.filePath("picked/ace.plr")).absoluteFilePath());
    QCOMPARE(paths.at(1), QFileInfo(dir.filePath("picked/BLAZE.PLR")).absoluteFilePath());
    QCOMPARE(paths.at(2), QStringLiteral("C:\\CUP\\COBRA.PLR"));
}

QTEST_APPLESS_MAIN(TestRelink)
#include "test_relink.moc"
