/*
 * Checks how chosen file names and long paths in messages are treated, using a ScriptedDesktop
 * that answers from a queue and records its calls, so no real dialog opens. A choice is queued
 * first, then choose_file() or choose_files() fills the FileDialog and moves the current folder,
 * which cleanup() puts back. The path cases try shortened_path() on its own and then as
 * show_error() applies it to a whole text.
 */
#include "support/scripted_desktop.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using vrk::testing::ScriptedDesktop;

class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void chosen_names_data();
    void chosen_names();
    void cancel_changes_nothing();
    void several_files();
    void long_paths_are_shortened_data();
    void long_paths_are_shortened();
    void messages_show_long_paths_short_data();
    void messages_show_long_paths_short();

private:
    QString m_start_folder;
    // Made once for the whole run, not for each row, so what is written into it stays.
    QTemporaryDir m_dir;
};

void TestDesktop::init()
{
    m_start_folder = QDir::currentPath();
    // From the second row on the folder is there already and mkdir() just returns false, so its
    // result is not looked at.
    QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
    // An existing file without an extension: the rows about opening and saving "noext" depend on
    // it.
    vrk::testing::write_bytes(m_dir.filePath(QStringLiteral("sub/noext")), "x");
}

void TestDesktop::cleanup()
{
    QDir::setCurrent(m_start_folder);
}

void TestDesktop::chosen_names_data()
{
    QTest::addColumn<QString>("typed"); // inside sub/
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("file_name"); // inside sub/
    QTest::newRow("no extension") << "pilot" << true << "plr"
                                  << "pilot.plr";
    QTest::newRow("own extension") << "pilot.txt" << true << "plr"
                                   << "pilot.txt";
    // A full stop at the end asks for no extension, and it stays in the name.
    QTest::newRow("full stop: none wanted") << "pilot." << true << "plr"
                                            << "pilot.";
    QTest::newRow("no default extension") << "photos" << true << ""
                                          << "photos";
    // For opening, a file that exists under the typed name wins over the default extension.
    QTest::newRow("existing file opened as it is") << "noext" << false << "pcx"
                                                   << "noext";
    QTest::newRow("missing file to open") << "face" << false << "pcx"
                                          << "face.pcx";
    // For saving, the extension is added even though "noext" exists, so the result is a new name
    // and not that file.
    QTest::newRow("existing name saved") << "noext" << true << "plr"
                                         << "noext.plr";
}

void TestDesktop::chosen_names()
{
    QFETCH(QString, typed);
    QFETCH(bool, save);
    QFETCH(QString, suffix);
    QFETCH(QString, file_name);

    ScriptedDesktop desktop;
    // The row without a default extension still needs some pattern, so it gets "*.pic".
    FileDialog dialog(QStringLiteral("*.") + (suffix.isEmpty() ? QStringLiteral("pic") : suffix),
                      suffix);
    desktop.choose(m_dir.filePath(QStringLiteral("sub/") + typed));
    QVERIFY(
        desktop.choose_file(nullptr, dialog, save ? FileDialogMode::Save : FileDialogMode::Open));
    // Canonical, because the temporary folder may be reached through a symbolic link and would
    // then compare unequal.
    const QString sub = QDir(m_dir.filePath(QStringLiteral("sub"))).canonicalPath();
    QCOMPARE(QFileInfo(dialog.file_name).absolutePath(), sub);
    QCOMPARE(dialog.file_title(), file_name);
    // A confirmed choice makes its folder the current one.
    QCOMPARE(QDir::current().canonicalPath(), sub);
}

void TestDesktop::cancel_changes_nothing()
{
    ScriptedDesktop desktop;
    FileDialog dialog(QStringLiteral("*.tor"), QStringLiteral("tor"));
    desktop.cancel();
    QVERIFY(!desktop.choose_file(nullptr, dialog, FileDialogMode::Open));
    // After Cancel the dialog still holds its pattern instead of a file name.
    QVERIFY(dialog.holds_pattern());
    QCOMPARE(QDir::currentPath(), m_start_folder);
}

void TestDesktop::several_files()
{
    ScriptedDesktop desktop;
    FileDialog dialog(QStringLiteral("*.plr"), QStringLiteral("plr"));
    QVERIFY(QDir::setCurrent(m_dir.filePath(QStringLiteral("sub"))));
    const QString sub = QDir::current().absolutePath();
    // In the dialog's order, each made a full path as a single choice is.
    desktop.choose_several({QStringLiteral("b"), QStringLiteral("noext"), QStringLiteral("a.plr")});
    const QStringList chosen = desktop.choose_files(nullptr, dialog);
    // "b" does not exist and gets the default extension, "noext" exists and stays as it is, and
    // "a.plr" has one already. The result is not sorted.
    QCOMPARE(chosen, (QStringList{sub + QStringLiteral("/b.plr"), sub + QStringLiteral("/noext"),
                                  sub + QStringLiteral("/a.plr")}));
    QCOMPARE(dialog.file_name, chosen.constFirst());
    QCOMPARE(desktop.dialogs.size(), 1);
    QVERIFY(desktop.dialogs.constFirst().several);

    // Brings the pattern back in place of the first chosen file, so the check after Cancel starts
    // from a clear state.
    dialog.reset();
    desktop.cancel();
    QVERIFY(desktop.choose_files(nullptr, dialog).isEmpty());
    QVERIFY(dialog.holds_pattern());
}

void TestDesktop::long_paths_are_shortened_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("most");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short enough") << "/home/me/cup.tor" << 16 << "/home/me/cup.tor";
    // "/home/.../cup.tor" has 17 characters; with "/2026" it would be 22, too many for 20.
    QTest::newRow("the middle goes") << "/home/me/cups/2026/cup.tor" << 20 << "/home/.../cup.tor";
    // The same path with room for exactly 22, so "2026" stays.
    QTest::newRow("as many last parts as fit")
        << "/home/me/cups/2026/cup.tor" << 22 << "/home/.../2026/cup.tor";
    QTest::newRow("windows") << "C:\\VRK\\CUPS\\2026\\CUP.TOR" << 16 << "C:\\...\\CUP.TOR";
    // The name alone is too long, so it is cut inside: 5 characters, three dots and the last 12
    // make 20.
    QTest::newRow("a name too long on its own")
        << "/home/" + QString(40, u'a') + ".tor" << 20 << "/home...aaaaaaaa.tor";
}

void TestDesktop::long_paths_are_shortened()
{
    QFETCH(QString, path);
    QFETCH(int, most);
    QFETCH(QString, shown);
    QCOMPARE(shortened_path(path, most), shown);
    // Holds for the rows that are not shortened too, so a wrong expected text cannot hide a result
    // that is too long.
    QVERIFY(shortened_path(path, most).size() <= most);
}

void TestDesktop::messages_show_long_paths_short_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortened");
    const QString long_path = "/home/" + QString(10000, u'x') + "/cup.tor";
    QTest::newRow("quoted") << QStringLiteral("Cannot read \"%1\": gone.").arg(long_path) << true;
    QTest::newRow("a word") << QStringLiteral("Not found: %1").arg(long_path) << true;
    // The path goes on past its blanks up to the closing quote, so it ends in "Ace Two.plr" and
    // not in "cup.tor".
    QTest::newRow("with blanks")
        << QStringLiteral("\"%1 and more/Ace Two.plr\" is no pilot file.").arg(long_path) << true;
    QTest::newRow("short path") << QStringLiteral("Cannot read \"/home/me/cup.tor\".") << false;
    // Length alone is no reason to shorten: without a path the text stays whole.
    QTest::newRow("a long text that is no path") << QString(200, u'y') << false;
}

void TestDesktop::messages_show_long_paths_short()
{
    QFETCH(QString, text);
    QFETCH(bool, shortened);
    ScriptedDesktop desktop;
    show_error(desktop, nullptr, QStringLiteral("File error"), text);
    const ScriptedDesktop::MessageCall& shown = desktop.messages.constLast();
    if (!shortened) {
        QCOMPARE(shown.text, text);
        QVERIFY(shown.details.isEmpty());
        return;
    }
    // Twice the longest shown path leaves room for the words around it, yet is far below the 10000
    // characters put in.
    QVERIFY2(shown.text.size() < 2 * longest_shown_path, qPrintable(shown.text));
    QVERIFY2(shown.text.contains(QStringLiteral("/home/...")), qPrintable(shown.text));
    // The file name at the end has to stay readable, whichever of the two the row uses.
    QVERIFY(shown.text.contains(QStringLiteral(".plr")) || shown.text.contains(u"cup.tor"));
    // The text around the path stays, and the whole is in the details.
    QCOMPARE(shown.text.first(4), text.first(4));
    // In the quoted rows this covers the words after the path; in the row that ends with the path
    // it is ".tor".
    QCOMPARE(shown.text.last(4), text.last(4));
    QCOMPARE(shown.details, text);
}

// A QCoreApplication is enough here: the parents are null and no widget is made.
QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
