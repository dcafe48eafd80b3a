// Pictures read for showing, and where a picture's name is found as the photo tool will open it.
#include "support/test_pictures.h"
#include "support/test_files.h"
#include "ui/picture_loader.h"
#include "ui/picture_lookup.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using vrk::testing::make_picture;
using vrk::testing::read_bytes;
using vrk::testing::write_bytes;

// Each function ending in _data fills a table, and Qt Test runs the function of the same name once
// for each row of it. The picture tests share m_dir and reuse its file names from row to row,
// while lookup makes a folder of its own for each row, since there a file left behind would change
// the answer.
class TestPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void reads_pictures_data();
    void reads_pictures();
    void says_why_not_data();
    void says_why_not();
    void off_the_thread();
    void lookup_data();
    void lookup();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestPictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase passes over all the tests of the class, not just this function, with
    // the returned text as the reason.
    if (const auto missing = vrk::testing::pictures_missing())
        QSKIP(qPrintable(*missing));
}

void TestPictures::reads_pictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("shown");

    // A box of 4 to 3, so that shapes of the same ratio can fill it and others touch it on one
    // side only.
    const QSize box(160, 120);
    // Small pictures grow in whole steps; large ones shrink to fit, keeping their shape.
    QTest::newRow("1 x 1 PCX") << "PCX" << QSize(1, 1) << box << QSize(120, 120);
    // The box would hold it 2.5 times; only whole steps count, so it is doubled.
    QTest::newRow("64 x 48 PCX") << "PCX" << QSize(64, 48) << box << QSize(128, 96);
    QTest::newRow("160 x 120 PCX, as large as the box") << "PCX" << box << box << box;
    // The width decides: 160 / 300 of 200 is 106.7, and the fraction is dropped.
    QTest::newRow("300 x 200 PCX") << "PCX" << QSize(300, 200) << box << QSize(160, 106);
    // Here the height decides: 120 / 900 of 50 is 6.7, which becomes 6.
    QTest::newRow("50 x 900 PCX") << "PCX" << QSize(50, 900) << box << QSize(6, 120);
    QTest::newRow("2000 x 1500 PCX, thinned first") << "PCX" << QSize(2000, 1500) << box << box;
    // It would fit 1.7 times, which is less than two whole steps, so it keeps its size.
    QTest::newRow("24-bit PCX") << "PCX24" << QSize(90, 60) << box << QSize(90, 60);
    // Four times 40 x 30 fills the box exactly.
    QTest::newRow("PNG") << "PNG" << QSize(40, 30) << box << QSize(160, 120);
}

void TestPictures::reads_pictures()
{
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(QSize, box);
    QFETCH(QSize, shown);
    // The first three letters give the ending, so PCX24 is also written as picture.pcx.
    const QString file = path(QStringLiteral("picture.") + format.left(3).toLower());
    // Holds the reason when the picture could not be made. QVERIFY2 may evaluate its message on
    // success too, hence value_or below.
    const auto failed = make_picture(file, size, format);
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));

    const LoadedPicture picture = read_picture(file, box);
    QVERIFY2(picture.ok(), qPrintable(picture.problem));
    // The size in the file is reported, not that of the scaled image.
    QCOMPARE(picture.full_size, size);
    QCOMPARE(picture.image.size(), shown);
    // The size worked out without reading anything must agree with the image that was read.
    QCOMPARE(fitted_size(size, box), shown);
}

void TestPictures::says_why_not_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: a PCX cut to half its length
    QTest::addColumn<QString>("problem");

    QByteArray random(3000, '\0');
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator rng(31);
    for (char& c : random)
        c = char(rng.bounded(256));
    random[0] = 'R'; // not by chance a PCX's mark
    // A null array, not merely an empty one: says_why_not() tells this row from the last one by
    // isNull().
    QTest::newRow("cut short") << QByteArray() << "the file is cut short";
    QTest::newRow("random bytes") << random << "not a picture the editor can read";
    QTest::newRow("a pilot file") << QByteArray("\"Ace\"\r\n1\r\n")
                                  << "not a picture the editor "
                                     "can read";
    // Empty but not null, so a file of no bytes is written as it stands.
    QTest::newRow("empty") << QByteArray("") << "not a picture the editor can read";
}

void TestPictures::says_why_not()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString file = path(QStringLiteral("bad.pcx"));
    // Cutting a picture that was really made leaves its beginning whole, so the reader knows the
    // format and must notice the missing end.
    if (bytes.isNull()) {
        const auto failed = make_picture(file, {64, 48});
        QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
        bytes = read_bytes(file);
        bytes.truncate(bytes.size() / 2);
    }
    write_bytes(file, bytes);
    const LoadedPicture picture = read_picture(file, {160, 120});
    QVERIFY(!picture.ok());
    QCOMPARE(picture.problem, problem);
}

// The pool's thread reads it; a missing file is a problem, not a crash.
void TestPictures::off_the_thread()
{
    const QString file = path(QStringLiteral("pooled.pcx"));
    QVERIFY(!make_picture(file, {32, 32}));
    // Both reads are started before either result is asked for.
    QFuture<LoadedPicture> read = load_picture(file, {64, 64});
    QFuture<LoadedPicture> missing = load_picture(path(QStringLiteral("nowhere.pcx")), {64, 64});
    // result() waits for the pool's thread. 32 x 32 fits the box twice, hence 64 x 64.
    QCOMPARE(read.result().image.size(), QSize(64, 64));
    QCOMPARE(missing.result().problem, QStringLiteral("the file cannot be opened"));
}

void TestPictures::lookup_data()
{
    QTest::addColumn<QStringList>("files"); // made in the test folder, by path under it
    QTest::addColumn<QString>("name");      // as typed in the field
    QTest::addColumn<bool>("exported");     // the photo script's folder is "photos"
    QTest::addColumn<bool>("ignores_case"); // the photo tool is a DOS or Windows program
    QTest::addColumn<bool>("saved");        // the project lies in "project"
    QTest::addColumn<QString>("found");     // the file shown, under the test folder
    QTest::addColumn<QString>("note");      // %1 the test folder

    // The two endings of the notes for a picture found elsewhere: this one when the photo script's
    // folder is known, the next when it is not.
    const QString unseen = QStringLiteral("photos.exe will not see it");
    const QString unknown = QStringLiteral(
        "photos.exe looks in the photo script's folder, not known before the first export");
    // The same name lies in both places; the photo script's folder comes first and needs no note.
    QTest::newRow("in the photo script's folder")
        << QStringList{"photos/ace.pcx", "project/ace.pcx"} << "ace.pcx" << true << true << true
        << "photos/ace.pcx"
        << "";
    QTest::newRow("another case, a DOS tool")
        << QStringList{"photos/Ace.Pcx"} << "ace.pcx" << true << true << true << "photos/Ace.Pcx"
        << "";
    // With case counting, photos.exe opens the name in upper case. The file has that name already,
    // whatever was typed, so there is no note.
    QTest::newRow("upper case, a native tool")
        << QStringList{"photos/ACE.PCX"} << "ace.pcx" << true << false << true << "photos/ACE.PCX"
        << "";
    // The picture is still shown, but the note warns that photos.exe would not open it under this
    // name.
    QTest::newRow("lower case, a native tool")
        << QStringList{"photos/ace.pcx"} << "ace.pcx" << true << false << true << "photos/ace.pcx"
        << "found as ace.pcx, but photos.exe opens ACE.PCX: rename the file";
    QTest::newRow("only beside the project")
        << QStringList{"project/ACE.pcx"} << "ace.pcx" << true << true << true << "project/ACE.pcx"
        << "found only beside the project: " + unseen;
    QTest::newRow("beside the project, before any export")
        << QStringList{"project/ace.pcx"} << "ace.pcx" << false << true << true << "project/ace.pcx"
        << "found only beside the project: " + unknown;
    QTest::newRow("only at its typed path")
        << QStringList{"elsewhere/ace.pcx"} << "elsewhere/ace.pcx" << true << true << true
        << "elsewhere/ace.pcx"
        << "found only at its typed path: " + unseen;
    QTest::newRow("nowhere")
        << QStringList{"photos/bob.pcx"} << "ace.pcx" << true << true << true << ""
        << "cannot show ace.pcx: it is not in the photo script's folder %1/photos, beside the "
           "project or at its typed path";
    // Without an export or a saved project the note names just the one place left to look in.
    QTest::newRow("nowhere, nothing known")
        << QStringList{} << "ace.pcx" << false << true << false << ""
        << "cannot show ace.pcx: it is not at its typed path";
    // The file inside turns photos/ace.pcx into a folder, which must not count as found.
    QTest::newRow("a folder of the name is no picture")
        << QStringList{"photos/ace.pcx/inside"} << "ace.pcx" << true << true << false << ""
        << "cannot show ace.pcx: it is not in the photo script's folder %1/photos or at its "
           "typed path";
    QTest::newRow("no name") << QStringList{} << "" << true << true << true << ""
                             << "no picture chosen";
}

void TestPictures::lookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(bool, exported);
    QFETCH(bool, ignores_case);
    QFETCH(bool, saved);
    QFETCH(QString, found);
    QFETCH(QString, note);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    for (const char* folder : {"photos", "project", "elsewhere"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    for (const QString& file : files) {
        // Makes the folders above the file, among them the one called ace.pcx.
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
        // The contents are no picture: the lookup goes by place and name.
        write_bytes(root.filePath(file), "picture");
    }
    PictureSearch search;
    // A folder left unset stands for one that is not known yet.
    if (exported)
        search.photo_folder = root.filePath(QStringLiteral("photos"));
    search.tool_ignores_case = ignores_case;
    if (saved)
        search.project_folder = root.filePath(QStringLiteral("project"));
    search.typed_from = root.path();

    const PictureFound result = find_picture(name, search);
    // filePath() of an empty name gives the folder itself, so a row that finds nothing is compared
    // with an empty string.
    QCOMPARE(result.path, found.isEmpty() ? QString() : root.filePath(found));
    // arg() warns when the text has no place for its argument, so it is called just for notes with
    // %1.
    QCOMPARE(result.note, note.contains(u"%1") ? note.arg(root.path()) : note);
}

QTEST_GUILESS_MAIN(TestPictures)
#include "test_pictures.moc"
