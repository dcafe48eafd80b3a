// The photo dialog shows the photo its Filename box names, or a line saying why it cannot.
#include "document/tournament_document.h"
#include "pilot_test_support.h"
#include "shell/export_controller.h"
#include "support/test_pictures.h"
#include "support/test_programs.h"
#include "ui/picture_preview.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

using namespace vrk;
using namespace pilot_test;
using vrk::testing::drop_discarded_windows;
using vrk::testing::make_picture;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

// Each test runs against the real main window: init() clicks through to an open photo dialog, and
// the tests type into its Filename box or press its buttons. The preview works in the background,
// so a change goes through shown_after() before the picture and note labels are read.
class TestPhotoPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shows_the_photo_data();
    void shows_the_photo();
    void browse_shows_the_picked_photo();
    void the_lookup_decides_what_is_shown();
    void shows_the_photo_as_the_tool_finds_it_data();
    void shows_the_photo_as_the_tool_finds_it();
    void another_photo_script_is_looked_at();

private:
    // Dereferences what existing() gives, so it may be used only while the dialog exists; init()
    // clicks Photo before its first use.
    PhotoDialog& photo() const { return *m_window->windows().photo.existing(); }
    PicturePreview& preview() const { return photo().picture_preview(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool shown_after(const std::function<void()>& change);

    // The current folder belongs to the whole process, so init() notes it here and cleanup() puts
    // it back.
    QString m_start_folder;
    // One folder serves the whole run. Pictures from initTestCase() are there for every row, and
    // files a test adds stay for the tests after it.
    QTemporaryDir m_dir;
    // Declared before the window that is built on it: members are destroyed in reverse order, so
    // the window goes first, as in cleanup().
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestPhotoPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase() skips the whole class, since no test here can do without the
    // pictures.
    if (const auto missing = vrk::testing::pictures_missing())
        QSKIP(qPrintable(*missing));
    // make_picture() gives something that tests false on success, hence the negation.
    QVERIFY(!make_picture(path(QStringLiteral("face.pcx")), {64, 48}));
    QVERIFY(!make_picture(path(QStringLiteral("dot.pcx")), {1, 1}));
    QVERIFY(!make_picture(path(QStringLiteral("wide.pcx")), {400, 100}));
    // Keeping the first third leaves a file that starts as a PCX and ends too early. It must be
    // told apart from junk.pcx, which is no picture from its first byte.
    QByteArray cut = vrk::testing::read_bytes(path(QStringLiteral("wide.pcx")));
    cut.truncate(cut.size() / 3);
    write_bytes(path(QStringLiteral("cut.pcx")), cut);
    write_bytes(path(QStringLiteral("junk.pcx")), QByteArray(500, 'j'));
}

void TestPhotoPreview::init()
{
    m_start_folder = QDir::currentPath();
    // A typed name counts from the current folder, as Browse leaves it.
    QDir::setCurrent(m_dir.path());
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    click(m_window.get(), QStringLiteral("Create/edit Pilot"));
    PilotEditor* editor = m_window->windows().pilot_editor.existing();
    QVERIFY(editor && QTest::qWaitForWindowExposed(editor));
    click(editor, QStringLiteral("Photo"));
    // The dialog exists from the click above, so photo() must not be called earlier in init().
    QVERIFY(QTest::qWaitForWindowExposed(&photo()));
}

void TestPhotoPreview::cleanup()
{
    // The window is built on the desktop and so goes before it. Windows discarded along the way
    // are dropped before the next init() builds new ones.
    m_window.reset();
    m_desktop.reset();
    drop_discarded_windows();
    QDir::setCurrent(m_start_folder);
}

// Makes the change and waits until the preview shows its outcome.
bool TestPhotoPreview::shown_after(const std::function<void()>& change)
{
    // The wait looks at busy() at once, so a change must have made the preview busy by the time it
    // returns; otherwise the old picture passes for the outcome. After 10 seconds the result is
    // false.
    change();
    return QTest::qWaitFor([this] { return !preview().busy(); }, 10000);
}

void TestPhotoPreview::shows_the_photo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("pixmap"); // 0 x 0: none
    QTest::addColumn<QString>("note");

    // No row here exports anything, so every picture that is found carries this same note.
    const QString typed = QStringLiteral("found only at its typed path: photos.exe looks in the "
                                         "photo script's folder, not known before the first "
                                         "export");
    // The expected sizes fit 160 x 120 with the proportions kept. Small pictures grow by whole
    // factors: 64 x 48 doubles to 128 x 96, as three times would be 192 wide, and 1 x 1 grows 120
    // times. The 400 x 100 picture shrinks to 160 x 40.
    QTest::newRow("a PCX") << "face.pcx" << QSize(128, 96) << typed;
    QTest::newRow("1 x 1 pixels") << "dot.pcx" << QSize(120, 120) << typed;
    QTest::newRow("wider than the box") << "wide.pcx" << QSize(160, 40) << typed;
    QTest::newRow("missing") << "ace.pcx" << QSize(0, 0)
                             << "cannot show ace.pcx: it is not at its typed path";
    QTest::newRow("not a picture")
        << "junk.pcx" << QSize(0, 0) << "cannot show junk.pcx: not a picture the editor can read";
    QTest::newRow("cut short") << "cut.pcx" << QSize(0, 0)
                               << "cannot show cut.pcx: the file is cut "
                                  "short";
    QTest::newRow("no name") << "" << QSize(0, 0) << "no picture chosen";
}

void TestPhotoPreview::shows_the_photo()
{
    QFETCH(QString, name);
    QFETCH(QSize, pixmap);
    QFETCH(QString, note);
    QLineEdit* filename = box(&photo(), QStringLiteral("Text1"));
    QVERIFY(shown_after([&] { retype(filename, name); }));

    QLabel* picture = preview().picture_label();
    QCOMPARE(picture->window(), &photo());
    QVERIFY(picture->isVisible());
    // A label without a picture has a null pixmap, whose size is 0 x 0, so the failing rows need
    // no separate check.
    QCOMPARE(picture->pixmap().size(), pixmap);
    QCOMPARE(preview().note_label()->text(), note);
    // Beside the fields, inside the frame, and no message box.
    QVERIFY(preview().x() > box(&photo(), QStringLiteral("Text1"))->geometry().right());
    QVERIFY(preview().parentWidget()->rect().contains(preview().geometry()));
    QCOMPARE(m_desktop->messages.size(), 0);
}

void TestPhotoPreview::browse_shows_the_picked_photo()
{
    QDir(m_dir.path()).mkdir(QStringLiteral("faces"));
    QVERIFY(!make_picture(path(QStringLiteral("faces/ace.pcx")), {80, 60}));
    // Moves away from the test folder. The box will hold the bare name ace.pcx, which can be found
    // only if Browse makes the picked file's folder current.
    QDir::setCurrent(QDir::rootPath());
    // The answer is queued before the click, because Browse asks for it while the click is being
    // handled.
    m_desktop->choose(path(QStringLiteral("faces/ace.pcx")));
    QVERIFY(shown_after([&] { click(&photo(), QStringLiteral("Browse")); }));
    QCOMPARE(box(&photo(), QStringLiteral("Text1"))->text(), QStringLiteral("ace.pcx"));
    QCOMPARE(preview().picture_label()->pixmap().size(), QSize(160, 120));
}

// The lookup given says where the photo tool will look; its note is the line shown.
void TestPhotoPreview::the_lookup_decides_what_is_shown()
{
    QStringList asked;
    QVERIFY(shown_after([&] {
        preview().set_lookup([&](const QString& name) {
            asked << name;
            // Answers face.pcx whatever the name. There is no ACE.PCX in the folder, so 128 x 96
            // below proves that the preview opens the path the lookup gives.
            return PictureFound{path(QStringLiteral("face.pcx")), {}};
        });
    }));
    QVERIFY(shown_after([&] { retype(box(&photo(), QStringLiteral("Text1")), "ACE.PCX"); }));
    QCOMPARE(asked.last(), QStringLiteral("ACE.PCX"));
    QCOMPARE(preview().picture_label()->pixmap().size(), QSize(128, 96));
    QCOMPARE(preview().note_label()->text(), QString());

    // Hidden and shown again, it looks again: the file may have gone meanwhile.
    click(&photo(), QStringLiteral("Save and return"));
    // The name does not change while the dialog is hidden, so only the count can show that a new
    // look took place, and that it was a single one.
    const qsizetype before = asked.size();
    QVERIFY(shown_after([&] { click(m_window->windows().pilot_editor.existing(), "Photo"); }));
    QCOMPARE(asked.size(), before + 1);
}

void TestPhotoPreview::shows_the_photo_as_the_tool_finds_it_data()
{
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("pixmap"); // 0 x 0: none
    QTest::addColumn<QString>("note");

    // Scripts/ACE.PCX is 80 x 60 and doubles to 160 x 120, while project/beside.pcx is 64 x 48 and
    // gives 128 x 96; the size tells which file was found.
    QTest::newRow("upper-cased in the photo folder") << true << "ace.pcx" << QSize(160, 120) << "";
    QTest::newRow("only beside the project")
        << true << "beside.pcx" << QSize(128, 96)
        << "found only beside the project: photos.exe will not see it";
    QTest::newRow("before any export")
        << false << "beside.pcx" << QSize(128, 96)
        << "found only beside the project: photos.exe looks in the photo script's folder, not "
           "known before the first export";
}

// The photo script's folder of the last export is where the photo tool opens the name, in
// capitals; the project's folder is only where the user may have meant it.
void TestPhotoPreview::shows_the_photo_as_the_tool_finds_it()
{
    QFETCH(bool, exported);
    QFETCH(QString, name);
    QFETCH(QSize, pixmap);
    QFETCH(QString, note);
    // The current folder is still the test folder itself, which holds neither name, so the typed
    // path cannot supply the picture.
    QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("scripts"));
    dir.mkpath(QStringLiteral("project"));
    QVERIFY(!make_picture(path(QStringLiteral("scripts/ACE.PCX")), {80, 60}));
    QVERIFY(!make_picture(path(QStringLiteral("project/beside.pcx")), {64, 48}));
    // Saving gives the document a folder, which is what "beside the project" refers to.
    QVERIFY(m_window->document().save_as(path(QStringLiteral("project/cup.tor"))));
    // Sets the names an export would leave behind without writing any script. It comes before the
    // typing, which starts the look.
    if (exported)
        m_window->exporter().set_script_names(ScriptNames{path(QStringLiteral("scripts/cup.trn")),
                                                          path(QStringLiteral("scripts/cup.pic"))});

    QVERIFY(shown_after([&] { retype(box(&photo(), QStringLiteral("Text1")), name); }));
    QCOMPARE(preview().picture_label()->pixmap().size(), pixmap);
    QCOMPARE(preview().note_label()->text(), note);
}

// The photo tool found beside one export's photo script is not taken for the next one's.
void TestPhotoPreview::another_photo_script_is_looked_at()
{
    QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("dos"));
    dir.mkpath(QStringLiteral("native"));
    // A DOS photo tool opens ACE.PCX in any case; without one, the name must be ACE.PCX itself.
    write_bytes(path(QStringLiteral("dos/photos.exe")), vrk::testing::small_dos_program());
    QVERIFY(!make_picture(path(QStringLiteral("dos/ace.pcx")), {80, 60}));
    QVERIFY(!make_picture(path(QStringLiteral("native/ace.pcx")), {64, 48}));
    // No script is written; the folder of the names is what changes between the steps.
    const auto export_into = [this](const QString& folder) {
        m_window->exporter().set_script_names(ScriptNames{
            path(folder + QStringLiteral("/cup.trn")), path(folder + QStringLiteral("/cup.pic"))});
    };
    QLineEdit* filename = box(&photo(), QStringLiteral("Text1"));
    export_into(QStringLiteral("dos"));
    // The same name is typed anew after each change of folder, to make the preview look again.
    QVERIFY(shown_after([&] { retype(filename, QStringLiteral("ace.pcx")); }));
    QCOMPARE(preview().picture_label()->pixmap().size(), QSize(160, 120));
    QCOMPARE(preview().note_label()->text(), QString());

    export_into(QStringLiteral("native"));
    // Here no photos.exe stands beside the script, so the lower-case file is still shown, but with
    // a warning. The size 128 x 96 comes from the 64 x 48 picture in native.
    QVERIFY(shown_after([&] { retype(filename, QStringLiteral("ace.pcx")); }));
    QCOMPARE(preview().picture_label()->pixmap().size(), QSize(128, 96));
    QCOMPARE(preview().note_label()->text(),
             QStringLiteral("found as ace.pcx, but photos.exe opens ACE.PCX: rename the file"));

    // Going back checks that the answer for native does not stick either.
    export_into(QStringLiteral("dos"));
    QVERIFY(shown_after([&] { retype(filename, QStringLiteral("ace.pcx")); }));
    QCOMPARE(preview().picture_label()->pixmap().size(), QSize(160, 120));
}

// Q_OBJECT is used in a .cpp file here, so the generated moc code has to be included after the
// class.
QTEST_MAIN(TestPhotoPreview)
#include "test_photo_preview.moc"
