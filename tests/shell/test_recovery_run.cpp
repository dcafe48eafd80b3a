// The whole way of a user whose editor was killed, with the real program driven by keys on an
// X server of this test's own: changes made, the editor killed once its recovery copy holds
// them, the next start asked to recover them, and Save. The project file then holds, byte for
// byte, what saving the same changes without a kill writes, no copy is left, and the start
// after asks nothing.
#include "document/tournament_document.h"
#include "files/recovery_copy.h"
#include "files/tournament_project_file.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "support/test_windows.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace vrk;
using namespace vrk::testing;

namespace {

const QString changed_title = QStringLiteral("^\\*cup\\.tor - Vorrkan - Tournament Editor$");
const QString saved_title = QStringLiteral("^cup\\.tor - Vorrkan - Tournament Editor$");
const QString empty_title = QStringLiteral("^Vorrkan - Tournament Editor$");

// The copy a running editor keeps in `store`, once it is written whole.
std::optional<RecoveryCopy> running_copy(const QString& store)
{
    const QDir dir(store);
    const QStringList copies = dir.entryList({QStringLiteral("*.recovery")}, QDir::Files);
    if (copies.size() != 1)
        return std::nullopt;
    const QString file = dir.filePath(copies[0]);
    Result<RecoveryCopy> copy = decode_recovery_copy(read_bytes(file), file);
    if (!copy)
        return std::nullopt;
    return std::move(copy).value();
}

QString recovery_list(const QString& data)
{
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    lister.setProcessEnvironment(environment);
    lister.start(test_program(QStringLiteral("vrk-editor")), {QStringLiteral("--recover-list")});
    return finish_run(lister, 20000).out;
}

} // namespace

class TestRecoveryRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recovered_work_saves_as_if_never_killed();
};

void TestRecoveryRun::recovered_work_saves_as_if_never_killed()
{
    if (const QString reason = why_keys_cannot_be_sent(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString ace = make_named_pilot(folder, QStringLiteral("Ace"));
    const QString bolt = make_named_pilot(folder, QStringLiteral("Bolt"));
    const QString cole = make_named_pilot(folder, QStringLiteral("Cole"));
    const QString dart = make_named_pilot(folder, QStringLiteral("Dart"));
    const QString project = folder.filePath(QStringLiteral("cup.tor"));
    QVERIFY(write_tournament_project(project, {TournamentProperties{}, {ace, bolt, cole}}));
    // The same project, for the save without a kill.
    QVERIFY(folder.mkdir(QStringLiteral("unkilled")));
    const QString unkilled = folder.filePath(QStringLiteral("unkilled/cup.tor"));
    QVERIFY(QFile::copy(project, unkilled));
    const QString config = folder.filePath(QStringLiteral("config"));
    const QString data = folder.filePath(QStringLiteral("data"));
    const QString store = data + QStringLiteral("/vrk-editor/recovery");

    // What the keys below make of the tournament.
    TournamentProject changed{TournamentProperties{}, {bolt, dart, cole}};
    changed.properties.tournament_pic = QStringLiteral("winter.bmp");
    {
        // Dart is added as a file manager adds it, the other changes are typed.
        EditorProcess first(QStringList{project, dart}, config, data);
        QVERIFY2(first.process.waitForStarted(10000), qPrintable(first.process.errorString()));
        const qint64 pid = first.process.processId();
        const QString window = wait_for_window(pid, changed_title);
        QVERIFY2(!window.isEmpty(), qPrintable(first.output()));
        // From the find box back to the list. A key that finds no current entry there (on
        // the focus, after a removal) only makes the first one current: each goes by way of
        // another. Ace, the first, removed; then Dart, the last, moved up.
        press(window, {QStringLiteral("ctrl+f"), QStringLiteral("shift+Tab"), QStringLiteral("End"),
                       QStringLiteral("Home"), QStringLiteral("Delete"), QStringLiteral("End"),
                       QStringLiteral("End"), QStringLiteral("alt+Up")});
        // Tournament, properties: the picture's field has the focus.
        press(window, {QStringLiteral("alt+t"), QStringLiteral("Return")});
        const QString dialog = wait_for_window(pid, QStringLiteral("^Tournament Properties $"));
        QVERIFY2(!dialog.isEmpty(), "the properties did not open");
        press(dialog, {QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 changed.properties.tournament_pic});
        press(dialog, {QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            visible_window(pid, QStringLiteral("^Tournament Properties $")).isEmpty(), 10000);

        // Within two seconds of the last change; a loaded machine may take longer.
        const auto holds_the_changes = [&] {
            const std::optional<RecoveryCopy> copy = running_copy(store);
            return copy && copy->tournament && copy->tournament->project == changed;
        };
        if (!QTest::qWaitFor(holds_the_changes, 20000)) {
            const std::optional<RecoveryCopy> copy = running_copy(store);
            const TournamentProject kept =
                copy && copy->tournament ? copy->tournament->project : TournamentProject{};
            QFAIL(
                qPrintable(QStringLiteral("the copy holds the pilots %1, picture \"%2\"")
                               .arg(kept.pilot_paths.join(u' '), kept.properties.tournament_pic)));
        }
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(first.process.waitForFinished(10000));
        QCOMPARE(first.process.exitStatus(), QProcess::CrashExit);
    }
    QCOMPARE(read_tournament_project(project).value().pilot_paths, QStringList({ace, bolt, cole}));

    {
        EditorProcess second({}, config, data);
        QVERIFY2(second.process.waitForStarted(10000), qPrintable(second.process.errorString()));
        const qint64 pid = second.process.processId();
        const QString question = wait_for_window(pid, QStringLiteral("^Recover unsaved work$"));
        QVERIFY2(!question.isEmpty(), qPrintable(second.output()));
        // Recover is the default button.
        press(question, {QStringLiteral("Return")});
        const QString window = wait_for_window(pid, changed_title);
        QVERIFY2(!window.isEmpty(), "the recovered tournament is not shown as changed");
        press(window, {QStringLiteral("ctrl+s")});
        QVERIFY2(!wait_for_window(pid, saved_title).isEmpty(), qPrintable(second.output()));
        // Saved, nothing is left to recover.
        QTRY_VERIFY_WITH_TIMEOUT(!running_copy(store), 10000);
        press(window, {QStringLiteral("ctrl+q")});
        QVERIFY2(second.ended(), "the program did not end");
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.process.exitCode() == 0, qPrintable(second.output()));
    }

    // The same changes saved by a run that was never killed.
    TournamentDocument document;
    QVERIFY(document.load(unkilled));
    document.add_pilots({dart});
    document.remove_pilot(0);
    document.move_pilot(2, 1);
    document.set_properties(changed.properties);
    QVERIFY(document.save());
    QCOMPARE(read_bytes(project), read_bytes(unkilled));

    QCOMPARE(QDir(store).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(recovery_list(data), QStringLiteral("No unsaved work is kept for recovery.\n"));
    // The next start asks nothing: were a question open, it would hold back Exit.
    EditorProcess third({}, config, data);
    QVERIFY2(third.process.waitForStarted(10000), qPrintable(third.process.errorString()));
    const QString window = wait_for_window(third.process.processId(), empty_title);
    QVERIFY2(!window.isEmpty(), qPrintable(third.output()));
    QVERIFY(visible_window(third.process.processId(), QStringLiteral("^Recover unsaved work$"))
                .isEmpty());
    press(window, {QStringLiteral("ctrl+q")});
    QVERIFY2(third.ended(), "the program did not end");
    QVERIFY2(third.process.exitCode() == 0, qPrintable(third.output()));
}

QTEST_MAIN(TestRecoveryRun)
#include "test_recovery_run.moc"
