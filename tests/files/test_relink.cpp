// Looking for a project's missing pilot files beside it.
#include "files/pilot_record.h"
#include "files/relink.h"
#include "files/tournament_project_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;

namespace {

// Makes what `entry` says below `folder`: "NAME" a pilot file, "NAME (text)" a file of text
// lines that is no pilot file, "NAME (project)" a project file, "NAME -> TARGET" a symbolic
// link.
void make_file(const QString& folder, const QString& entry)
{
    // indexOf gives -1 when the entry has no " -> ", so any position from 0 up marks a link. The
    // target then starts four characters further on, past the arrow and its two blanks.
    const qsizetype arrow = entry.indexOf(QStringLiteral(" -> "));
    // The name ends at the first blank: "ace.plr (text)" gives "ace.plr". File names in the tables
    // below must therefore hold no blank.
    const QString name = entry.section(u' ', 0, 0);
    const QString path = QDir(folder).filePath(name);
    // Neither opening a file nor linking creates folders, so the parents come first. For
    // "ace.plr/inside" this step is what turns ace.plr into a folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (arrow >= 0) {
        // The target goes in as written. A relative one is then read from the link's own folder:
        // "../outside/secret.plr" in %D/lnk.plr leads to a folder beside %D.
        QVERIFY(QFile::link(entry.mid(arrow + 4), path));
    } else if (entry.endsWith(QStringLiteral(" (project)"))) {
        TournamentProject project;
        project.pilot_paths = QStringList(3, QStringLiteral("C:\\CUP\\ACE.PLR"));
        QVERIFY(write_tournament_project(path, project).ok());
    } else if (entry.endsWith(QStringLiteral(" (text)"))) {
        // A hundred lines of 11 bytes make 1100 bytes, so the file cannot be turned down merely
        // for being empty.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 100; ++line)
            file.write("some text\r\n");
    } else {
        QVERIFY(write_pilot_file(path, PilotRecord{}).ok());
    }
}

// Fills in the temporary folder, whose name is known only at run time, so that the tables can be
// written with "%D". Paths without "%D", such as "/gone/ace.plr", come back unchanged and in the
// same place, which keeps the indexes in the tables valid.
QStringList with_folder(const QStringList& paths, const QString& folder)
{
    QStringList filled;
    for (const QString& path : paths)
        filled.append(QString(path).replace(QStringLiteral("%D"), folder));
    return filled;
}

} // namespace

// Each function here has its own temporary folder or needs none, so they can run in any order.
class TestRelink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void path_parts_data();
    void path_parts();
    void finds_moved_pilots_data();
    void finds_moved_pilots();
    void locate_relinks_the_others_in_the_folder();
};

// Both separators count whatever the platform, because a project may hold paths written on another
// system.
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
    // The last separator of either kind decides: the name follows the backslash, and the folder
    // lies between it and the slash before.
    QTest::newRow("mixed") << "C:\\VRK/cup\\ace.plr"
                           << "ace.plr"
                           << "cup";
    QTest::newRow("bare") << "ace.plr"
                          << "ace.plr"
                          << "";
    // With no folder between, the drive itself is given as the folder part.
    QTest::newRow("drive only") << "C:\\ACE.PLR"
                                << "ACE.PLR"
                                << "C:";
    // A file in the root gives an empty folder part, the same as a bare name.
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
    // The paths as the project holds them. "missing" and "ambiguous" below are 0-based indexes
    // into this list.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");
    // Entries that did not exist when the search began, including those it then found. "ambiguous"
    // names those with more than one equally good candidate.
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
    // Entry 0 exists and so is not listed as missing; only index 1 is searched for.
    QTest::newRow("existing entries stay")
        << QStringList{"ace.plr", "other/blaze.plr"}
        << QStringList{"%D/other/blaze.plr", "/gone/ace.plr"}
        << QStringList{"%D/other/blaze.plr", "%D/ace.plr"} << QList<int>{1} << QList<int>{};
    // Entry 1 has no match and keeps its old path. Two are missing and one is relinked, so
    // still_missing() must give 1.
    QTest::newRow("partly found") << QStringList{"ace.plr"}
                                  << QStringList{"/gone/ace.plr", "/gone/cobra.plr"}
                                  << QStringList{"%D/ace.plr", "/gone/cobra.plr"}
                                  << QList<int>{0, 1} << QList<int>{};
    // All three files match ACE.PLR when case is ignored, but only one lies in a folder called
    // cup, the last folder of the old path.
    QTest::newRow("the folder of the same name wins")
        << QStringList{"other/ace.plr", "cup/ACE.plr", "ace.plr"}
        << QStringList{"C:\\VRK\\CUP\\ACE.PLR"} << QStringList{"%D/cup/ACE.plr"} << QList<int>{0}
        << QList<int>{};
    // Neither a nor b matches the old folder "gone", so the exact spelling "Ace.plr" decides.
    QTest::newRow("the same case wins")
        << QStringList{"a/ace.plr", "b/Ace.plr"} << QStringList{"/gone/Ace.plr"}
        << QStringList{"%D/b/Ace.plr"} << QList<int>{0} << QList<int>{};
    // Folder and spelling both leave a tie, so the old path stays and index 0 is in both lists.
    QTest::newRow("two folders: not relinked")
        << QStringList{"a/ace.plr", "b/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{0};
    // Neither spelling equals "ACE.PLR", so neither is preferred. The row needs a file system that
    // keeps the two names apart.
    QTest::newRow("two files differing only in case: not relinked")
        << QStringList{"Ace.plr", "ace.plr"} << QStringList{"C:\\ACE.PLR"}
        << QStringList{"C:\\ACE.PLR"} << QList<int>{0} << QList<int>{0};
    QTest::newRow("two levels down")
        << QStringList{"a/b/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"%D/a/b/ace.plr"} << QList<int>{0} << QList<int>{};
    // A file below the depth limit is no candidate at all, so the entry is missing but not
    // ambiguous.
    QTest::newRow("three levels down is too far")
        << QStringList{"a/b/c/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{};
    QTest::newRow("a folder of the name is no pilot file")
        << QStringList{"ace.plr/inside"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{};
    // The name matches and the file lies right in the searched folder; its content alone rules it
    // out.
    QTest::newRow("the project file itself is no pilot file")
        << QStringList{"cup.tor (project)"} << QStringList{"C:\\CUP.TOR"}
        << QStringList{"C:\\CUP.TOR"} << QList<int>{0} << QList<int>{};
    QTest::newRow("a text file of the name is no pilot file")
        << QStringList{"ace.plr (text)"} << QStringList{"/gone/ace.plr"}
        << QStringList{"/gone/ace.plr"} << QList<int>{0} << QList<int>{};
    // The text file is dropped before candidates are counted, so one remains and there is no tie.
    QTest::newRow("a pilot beside a non-pilot of the same name")
        << QStringList{"a/ace.plr (text)", "b/ace.plr"} << QStringList{"/gone/ace.plr"}
        << QStringList{"%D/b/ace.plr"} << QList<int>{0} << QList<int>{};
    // The link's target is a real pilot file, so only its place outside %D keeps the link from
    // being taken.
    QTest::newRow("a link out of the tree")
        << QStringList{"../outside/secret.plr", "lnk.plr -> ../outside/secret.plr"}
        << QStringList{"/gone/lnk.plr"} << QStringList{"/gone/lnk.plr"} << QList<int>{0}
        << QList<int>{};
    // The entry gets the path of the link itself, not that of the file it leads to.
    QTest::newRow("a link within the tree")
        << QStringList{"pilots/real.plr", "lnk.plr -> pilots/real.plr"}
        << QStringList{"/gone/lnk.plr"} << QStringList{"%D/lnk.plr"} << QList<int>{0}
        << QList<int>{};
}

// The folder is made canonical first because results are compared as text: a temporary folder
// reached through a link could otherwise be spelt in two ways.
void TestRelink::finds_moved_pilots()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, paths);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The project's tree, with room for what lies outside it.
    const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/tree");
    for (const QString& file : files)
        make_file(folder, file);
    // The search starts from the folder of the project file. Only one row creates cup.tor; in the
    // others the path names no existing file.
    const RelinkSearch search =
        find_moved_pilots(with_folder(paths, folder), QDir(folder).filePath("cup.tor"));
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, missing);
    QFETCH(QList<int>, ambiguous);
    QCOMPARE(search.paths, with_folder(expected, folder));
    QCOMPARE(search.missing, missing);
    QCOMPARE(search.ambiguous, ambiguous);
    // There is one candidate list for each ambiguous entry, and the ambiguous rows above each
    // offer two files.
    QCOMPARE(search.candidates.size(), ambiguous.size());
    for (const QStringList& found : search.candidates)
        QCOMPARE(found.size(), 2);
    QCOMPARE(search.still_missing(), search.missing.size() - search.relinked.size());
}

// Once the user has shown where one pilot lies, the same folder can serve the other missing
// entries, again matched without regard to case.
void TestRelink::locate_relinks_the_others_in_the_folder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    make_file(dir.path(), QStringLiteral("picked/ace.plr"));
    make_file(dir.path(), QStringLiteral("picked/BLAZE.PLR"));
    make_file(dir.path(), QStringLiteral("picked/cobra.plr (text)"));
    // The last entry already names the file that entry 0 will get. It is not among the indexes
    // passed, and its presence does not keep entry 0 from being relinked.
    QStringList paths{"C:\\CUP\\ACE.PLR", "C:\\CUP\\BLAZE.PLR", "C:\\CUP\\COBRA.PLR",
                      dir.filePath("picked/ace.plr")};
    // The list is changed in place, and the indexes of the entries that were changed are returned.
    const QList<int> found = relink_in_folder(paths, {0, 1, 2}, dir.filePath("picked"));
    QCOMPARE(found, (QList<int>{0, 1}));
    QCOMPARE(paths.at(0), QFileInfo(dir.filePath("picked/ace.plr")).absoluteFilePath());
    QCOMPARE(paths.at(1), QFileInfo(dir.filePath("picked/BLAZE.PLR")).absoluteFilePath());
    // A file of the name that is no pilot file is not taken.
    QCOMPARE(paths.at(2), QStringLiteral("C:\\CUP\\COBRA.PLR"));
}

// No application object is created: these tests use files and strings only.
QTEST_APPLESS_MAIN(TestRelink)
#include "test_relink.moc"
