// The settings file, and the folders that file dialogs remember through it.
#include "files/item_file.h"
#include "support/non_regular_files.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "ui/qt_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vrk;
using vrk::testing::read_bytes;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

// Each test runs with XDG_CONFIG_HOME set to a new temporary folder, so the settings of whoever
// runs it are neither read nor changed. Several QtSettings objects in one test stand for several
// runs of the editor, or for editors open side by side, that share one file.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void kept_in_the_standard_place();
    void values_come_back_in_the_next_run_data();
    void values_come_back_in_the_next_run();
    void unusable_file_is_left_alone_data();
    void unusable_file_is_left_alone();
    void unwritable_place_keeps_values_for_the_run();
    void file_swapped_while_running_data();
    void file_swapped_while_running();
    void a_write_keeps_what_another_editor_wrote();
    void type_lists_name_the_kind_data();
    void type_lists_name_the_kind();
    void dialogs_open_in_their_kind_s_folder();

private:
    // Without a name it gives the test's folder itself.
    QString config(const QString& name = {}) const { return m_dir->filePath(name); }

    // A pointer, because init() needs a new folder for each test while the class object stays the
    // same.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_config_before;
    // Choosing a file in a test may move the current folder, which belongs to the whole process.
    QString m_start_folder;
};

// Qt Test calls this before each test function and again before each row of its data, so no
// settings file passes from one to the next.
void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_config_before = qgetenv("XDG_CONFIG_HOME");
    // Has to be in place before a test asks for settings_file_name() or makes a QtSettings.
    qputenv("XDG_CONFIG_HOME", m_dir->path().toLocal8Bit());
    m_start_folder = QDir::currentPath();
}

// Runs after a failed test too. The current folder is set back before the temporary one is
// removed, so the process does not stand in a folder that is going away.
void TestSettings::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_config_before);
    QDir::setCurrent(m_start_folder);
    m_dir.reset();
}

void TestSettings::kept_in_the_standard_place()
{
    QCOMPARE(settings_file_name(), config(QStringLiteral("vrk-editor/vrk-editor.conf")));
    QtSettings settings;
    QCOMPARE(settings.file_name(), settings_file_name());
    // A file that does not exist yet is the normal first start, not a problem.
    QVERIFY(settings.problem().isEmpty());
    // Nothing is written before there is something to keep.
    QVERIFY(!QFileInfo::exists(settings.file_name()));
}

void TestSettings::values_come_back_in_the_next_run_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::newRow("one") << QStringList{"/home/u/cup.tor"};
    QTest::newRow("several") << QStringList{"/a/b.tor", "/c/d.tor", "/e/f.tor"};
    // Characters that a settings file may use to part, quote or escape its values, and a blank in
    // front that could get lost in reading.
    QTest::newRow("commas, quotes, blanks")
        << QStringList{"/my, cup/x.tor", "/\"q\"/ y .tor", " lead", "=", "a\\b"};
    QTest::newRow("not ASCII") << QStringList{"/caf\u00e9/\u00dcber.tor"};
}

void TestSettings::values_come_back_in_the_next_run()
{
    // The block below ends the first run before the next one is made, so the values have to come
    // back through the file.
    QFETCH(QStringList, values);
    {
        QtSettings first_run;
        first_run.set_strings(QStringLiteral("recent/projects"), values);
        first_run.set_strings(QStringLiteral("folders/pilots"), {QStringLiteral("/p")});
        // Set and then emptied in the same run, so the key had a value to lose.
        first_run.set_strings(QStringLiteral("folders/pilots"), {});
    }
    QtSettings next_run;
    QCOMPARE(next_run.strings(QStringLiteral("recent/projects")), values);
    // An empty list takes the key away.
    QVERIFY(next_run.strings(QStringLiteral("folders/pilots")).isEmpty());
    QVERIFY(next_run.problem().isEmpty());
}

void TestSettings::unusable_file_is_left_alone_data()
{
    QTest::addColumn<QString>("kind"); // a special file, or "garbage"
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("config_folder"); // within the test's folder; empty: the folder
    QTest::newRow("folder") << "folder"
                            << "is not an ordinary file" << QString();
    QTest::newRow("named pipe") << "named pipe"
                                << "is not an ordinary file" << QString();
    QTest::newRow("not a settings file") << "garbage"
                                         << "is not a settings file" << QString();
    // The message is one line, whatever the folder's name holds.
    QTest::newRow("a line break in the folder's name")
        << "garbage"
        << "is not a settings file" << QStringLiteral("two\nlines");
}

void TestSettings::unusable_file_is_left_alone()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QFETCH(QString, config_folder);
    // This row moves the settings one folder deeper, and must do so before the file's name is
    // asked for below.
    if (!config_folder.isEmpty())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(m_dir->path()).filePath(config_folder)));
    const QString file = settings_file_name();
    // Nothing has made the settings folder yet, and what stands in for the file needs it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The length is given because the bytes hold a zero, at which a plain C string would end.
    const QByteArray garbage("[General\n\xff\x00=x=\n[[", 16);
    if (kind == u"garbage") {
        write_bytes(file, garbage);
    } else {
        const QString made = vrk::testing::make_special_file(QFileInfo(file).absolutePath(), kind);
        // The special file is made under a name of its own and then moved to that of the settings.
        // QDir has a try at what QFile will not move, such as a folder.
        QVERIFY(QFile::rename(made, file) || QDir().rename(made, file));
    }

    // Has to come before the settings are made, since the warning is given while they are read.
    // The test also fails if the expected warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings are not kept")));
    {
        // Opening a named pipe to read can wait without end for someone to write to it, so reading
        // is put under a guard.
        vrk::testing::HangGuard guard("Reading the settings");
        QtSettings settings;
        // The message holds the path in its printable form, so the row with a line break in its
        // folder must be compared with that form too.
        QVERIFY2(settings.problem().contains(printable_for_message(file)) &&
                     settings.problem().contains(problem) && !settings.problem().contains(u'\n'),
                 qPrintable(settings.problem()));
        // The run goes on, keeping what it is given in memory.
        QVERIFY(settings.strings(QStringLiteral("recent/projects")).isEmpty());
        settings.set_strings(QStringLiteral("recent/projects"), {QStringLiteral("/a.tor")});
        QCOMPARE(settings.strings(QStringLiteral("recent/projects")),
                 QStringList{QStringLiteral("/a.tor")});
    }
    // The bytes must be unchanged; for a pipe or folder it is enough that no ordinary file has
    // taken its place.
    if (kind == u"garbage")
        QCOMPARE(read_bytes(file), garbage);
    else
        QVERIFY(!QFileInfo(file).isFile());
}

void TestSettings::unwritable_place_keeps_values_for_the_run()
{
    // The settings folder cannot be made: a file stands where it would go.
    write_bytes(config(QStringLiteral("vrk-editor")), "in the way");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be written")));
    QtSettings settings;
    // Making the settings tries no write, so the trouble shows up with the first value set.
    QVERIFY(settings.problem().isEmpty());
    settings.set_strings(QStringLiteral("recent/projects"), {QStringLiteral("/a.tor")});
    QVERIFY2(settings.problem().contains(u"cannot be written"), qPrintable(settings.problem()));
    // The value is still given back although it never reached the disk.
    QCOMPARE(settings.strings(QStringLiteral("recent/projects")),
             QStringList{QStringLiteral("/a.tor")});
    // Told once, not with every value.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    // This write must fail as well, but a second warning would now fail the test.
    settings.set_strings(QStringLiteral("recent/projects"), {QStringLiteral("/b.tor")});
}

void TestSettings::file_swapped_while_running_data()
{
    QTest::addColumn<QString>("kind"); // a special file, "large" or "garbage"
    QTest::addColumn<QString>("problem");
    QTest::newRow("named pipe") << "named pipe"
                                << "is not an ordinary file";
    QTest::newRow("folder") << "folder"
                            << "is not an ordinary file";
    // A device that gives bytes without end, so reading it to its end would never finish.
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "is not an ordinary file";
    // Far above the limit of 1 MB.
    QTest::newRow("100 MB") << "large"
                            << "is larger than 1 MB";
    QTest::newRow("not a settings file") << "garbage"
                                         << "is not a settings file";
}

void TestSettings::file_swapped_while_running()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QtSettings settings;
    const QString recent = QStringLiteral("recent/projects");
    // Puts a good file in place and a value in memory, so that the swap below happens in the
    // middle of a run.
    settings.set_strings(recent, {QStringLiteral("/a.tor")});
    const QString file = settings.file_name();
    // Also shows that the value was written, as removing a missing file would fail.
    QVERIFY(QFile::remove(file));
    if (kind == u"large") {
        QFile large(file);
        // resize() sets the length without any data being written here.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64{100} << 20));
    } else if (kind == u"garbage") {
        write_bytes(file, QByteArray("[General\n\xff\x00=x=\n[[", 16));
    } else {
        const QString made = vrk::testing::make_special_file(QFileInfo(file).absolutePath(), kind);
        // The settings file becomes a link to the device.
        if (kind == u"/dev/zero")
            QVERIFY(QFile::link(made, file));
        else
            QVERIFY(QFile::rename(made, file) || QDir().rename(made, file));
    }
    const QFileInfo before(file);
    // The others are not read back: a pipe or /dev/zero might never come to an end, and for the
    // large file the size is compared instead.
    const QByteArray bytes_before = kind == u"garbage" ? read_bytes(file) : QByteArray();

    // Said once, whatever is read or written after.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings are not kept")));
    {
        vrk::testing::HangGuard guard("Using a settings file that is no longer one",
                                      std::chrono::seconds(10));
        // The value set before the swap is answered from memory, and this first use gives the one
        // expected warning.
        QCOMPARE(settings.strings(recent), QStringList{QStringLiteral("/a.tor")});
        QVERIFY2(settings.problem().contains(problem), qPrintable(settings.problem()));
        // Set after that first use, so that any warning from the calls below fails the test. The
        // one from next_start is announced beforehand.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        settings.set_strings(recent, {QStringLiteral("/b.tor")});
        QCOMPARE(settings.strings(recent), QStringList{QStringLiteral("/b.tor")});
        // An empty list must clear the value in memory as it would in the file.
        settings.set_strings(recent, {});
        QVERIFY(settings.strings(recent).isEmpty());
        // As the next start would find it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not kept")));
        // A new object has no memory of the run and finds nothing usable on disk, so it warns for
        // itself and starts empty.
        QtSettings next_start;
        QVERIFY(next_start.strings(recent).isEmpty());
    }
    // Left as it was.
    const QFileInfo after(file);
    QCOMPARE(after.isFile(), before.isFile());
    // Had a write put a new file in the place of the link to /dev/zero, it would show here.
    QCOMPARE(after.isSymLink(), before.isSymLink());
    // For the large file this means that it was neither cut nor rewritten to another length.
    if (before.isFile())
        QCOMPARE(after.size(), before.size());
    if (kind == u"garbage")
        QCOMPARE(read_bytes(file), bytes_before);
}

void TestSettings::a_write_keeps_what_another_editor_wrote()
{
    // Both are made before anything is written, so neither can have seen the other's value at its
    // start.
    QtSettings first;
    QtSettings second;
    const QString recent = QStringLiteral("recent/projects");
    const QString pilots = QStringLiteral("folders/pilots");
    first.set_strings(recent, {QStringLiteral("/a.tor")});
    // The second editor writes its own key and must leave alone the list that the first wrote in
    // the meantime.
    second.set_strings(pilots, {QStringLiteral("/p")});
    // Each reads what the other wrote.
    QCOMPARE(second.strings(recent), QStringList{QStringLiteral("/a.tor")});
    // The other way round: a write by the first must keep the folder set by the second.
    first.set_strings(recent, {QStringLiteral("/b.tor"), QStringLiteral("/a.tor")});
    QCOMPARE(first.strings(pilots), QStringList{QStringLiteral("/p")});
    // Read afresh, the file must hold the latest value of both keys.
    QtSettings third;
    QCOMPARE(third.strings(recent),
             (QStringList{QStringLiteral("/b.tor"), QStringLiteral("/a.tor")}));
    QCOMPARE(third.strings(pilots), QStringList{QStringLiteral("/p")});
    // Replaced whole: nothing is left beside it.
    QCOMPARE(QDir(QFileInfo(first.file_name()).absolutePath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("vrk-editor.conf")});
}

void TestSettings::type_lists_name_the_kind_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("filter");
    QTest::newRow("pilots") << "*.plr"
                            << "Pilot files (*.plr)";
    QTest::newRow("projects") << "*.tor"
                              << "Tournament projects (*.tor)";
    QTest::newRow("tournament scripts") << "*.trn"
                                        << "Tournament scripts (*.trn)";
    QTest::newRow("photo scripts") << "*.pic"
                                   << "Photo scripts (*.pic)";
    QTest::newRow("pictures") << "*.pcx"
                              << "PCX pictures (*.pcx)";
    QTest::newRow("end scenes") << "*.bk"
                                << "End scenes (*.bk)";
    // A pattern that belongs to no known kind is shown as it is, without a name.
    QTest::newRow("unknown") << "*.txt"
                             << "*.txt";
}

void TestSettings::type_lists_name_the_kind()
{
    QFETCH(QString, pattern);
    QFETCH(QString, filter);
    ScriptedDesktop desktop;
    FileDialog dialog(pattern);
    // The answer is laid down before the dialog is asked for. A cancelled dialog is still
    // recorded, which is all this test needs.
    desktop.cancel();
    desktop.choose_file(nullptr, dialog, FileDialogMode::Open);
    QCOMPARE(desktop.dialogs.constFirst().filter, filter);
    // The patterns stay what they were.
    QCOMPARE(desktop.dialogs.constFirst().pattern, pattern);
}

void TestSettings::dialogs_open_in_their_kind_s_folder()
{
    for (const char* folder : {"pilots", "pictures", "gone"})
        QDir(config()).mkdir(QString::fromLatin1(folder));
    MemorySettings settings;
    ScriptedDesktop desktop;
    // The settings are declared before the desktop that points to them, so they outlive it.
    desktop.keep_folders_in(&settings);
    FileDialog pilots(QStringLiteral("*.plr"), QStringLiteral("plr"));
    // A second dialog for the same pattern, never used to choose anything: it shows that the
    // folder belongs to the kind and not to the dialog.
    FileDialog other_pilots(QStringLiteral("*.plr"));
    FileDialog faces(QStringLiteral("*.pcx"));
    FileDialog end_scenes(QStringLiteral("*.bk"));
    FileDialog projects(QStringLiteral("*.tor"));

    // Nothing remembered yet: the current folder.
    desktop.choose(config(QStringLiteral("pilots/a.plr")));
    QVERIFY(desktop.choose_file(nullptr, pilots, FileDialogMode::Open));
    // An empty folder in the record means that none was asked for.
    QVERIFY(desktop.dialogs.last().folder.isEmpty());
    // After the reset the same dialog must still open in the pilots' folder, as the loop below
    // checks.
    pilots.reset();
    desktop.choose(config(QStringLiteral("pictures/f.pcx")));
    QVERIFY(desktop.choose_file(nullptr, faces, FileDialogMode::Open));

    // The current folder is now the pictures', but each kind opens in its own.
    QDir::setCurrent(m_start_folder);
    for (FileDialog* dialog : {&pilots, &other_pilots}) {
        desktop.cancel();
        desktop.choose_file(nullptr, *dialog, FileDialogMode::Open);
        QCOMPARE(desktop.dialogs.last().folder, QDir::toNativeSeparators(config("pilots")));
    }
    desktop.cancel();
    desktop.choose_file(nullptr, end_scenes, FileDialogMode::Open);
    // No end scene has been chosen so far, yet the dialog opens where a picture was last chosen:
    // the two kinds share a folder.
    QCOMPARE(desktop.dialogs.last().folder, QDir::toNativeSeparators(config("pictures")));
    desktop.cancel();
    desktop.choose_file(nullptr, projects, FileDialogMode::Open);
    // Projects share with neither pilots nor pictures, so nothing is remembered for them yet.
    QVERIFY(desktop.dialogs.last().folder.isEmpty());

    // A folder that has gone since: the current folder again.
    desktop.choose(config(QStringLiteral("gone/x.tor")));
    QVERIFY(desktop.choose_file(nullptr, projects, FileDialogMode::Save));
    // Removed after the choice, so the remembered folder no longer exists at the next opening.
    QDir(config(QStringLiteral("gone"))).removeRecursively();
    projects.reset();
    desktop.cancel();
    desktop.choose_file(nullptr, projects, FileDialogMode::Open);
    QVERIFY(desktop.dialogs.last().folder.isEmpty());
}

// ScriptedDesktop answers in place of real dialogs, so no window is opened and a core application
// is enough.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
