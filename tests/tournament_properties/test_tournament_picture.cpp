// The tournament picture in the properties dialog: a fold that opens beside the fixed places,
// the window growing and nothing in it moving; the end scene stays a name.
#include "shell/main_window.h"
#include "support/scripted_desktop.h"
#include "support/test_pictures.h"
#include "support/test_windows.h"
#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/picture_fold.h"
#include "ui/picture_preview.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vrk;
using vrk::testing::ScriptedDesktop;

namespace {

// Where every control of the window stands, by name.
QMap<QString, QRect> places(const QWidget* window)
{
    QMap<QString, QRect> found;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && w->objectName() != u"picture_panel")
            found[w->objectName()] = w->geometry();
    }
    return found;
}

} // namespace

class TestTournamentPicture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fold_opens_beside_the_frames();
};

void TestTournamentPicture::initTestCase()
{
    if (const auto missing = vrk::testing::pictures_missing())
        QSKIP(qPrintable(*missing));
}

void TestTournamentPicture::fold_opens_beside_the_frames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString start = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QVERIFY(!vrk::testing::make_picture(dir.filePath(QStringLiteral("cup.pcx")), {320, 200}));

    ScriptedDesktop desktop;
    auto main = std::make_unique<MainWindow>(desktop);
    main->show();
    main->show_properties();
    TournamentPropertiesDialog* dialog = main->windows().properties.existing();
    QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
    PictureFold& fold = dialog->picture_fold();
    QCOMPARE(dialog->size(), QSize(791, 508));
    QVERIFY(!fold.panel()->isVisible());
    const QMap<QString, QRect> closed = places(dialog);

    dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("cup.pcx"));
    dialog->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("cup.pcx"));
    QVERIFY(fold.preview().busy()); // read only once it is opened
    QTest::mouseClick(fold.button(), Qt::LeftButton);
    QVERIFY(fold.panel()->isVisible());
    QTRY_VERIFY(!fold.preview().busy());
    QCOMPARE(fold.preview().picture_label()->pixmap().size(), QSize(220, 137));
    QVERIFY(fold.preview().note_label()->text().startsWith(u"found only at its typed path"));
    // The window grew to the right; everything else stands where it stood.
    QVERIFY(dialog->width() > 791);
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QCOMPARE(fold.panel()->x(), 791);
    QVERIFY(dialog->rect().contains(fold.panel()->geometry()));
    QCOMPARE(places(dialog), closed);
    // The end scene is no picture: one preview only.
    QCOMPARE(dialog->findChildren<PicturePreview*>().size(), 1);

    QTest::mouseClick(fold.button(), Qt::LeftButton);
    QCOMPARE(dialog->size(), QSize(791, 508));
    QVERIFY(!fold.panel()->isVisible());
    QCOMPARE(desktop.messages.size(), 0);

    main.reset();
    vrk::testing::drop_discarded_windows();
    QDir::setCurrent(start);
}

QTEST_MAIN(TestTournamentPicture)
#include "test_tournament_picture.moc"
