// vrk-export: File "Export to VRK" without a display, for shells and makefiles.
#include "export/compiler_tools.h"
#include "export/export_scripts.h"
#include "export/tool_batch.h"
#include "export/tournament_check.h"
#include "files/file_replacement.h"
#include "files/item_file.h"
#include "files/relink.h"
#include "files/tournament_project_file.h"
#include "process/ending_signals.h"
#include "process/file_release.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

using namespace vrk;

namespace {

enum ExitStatus { written = 0, failed = 1, wrong_usage = 2 };

// The three forms, each on one line, as help2man reads them for the manual's SYNOPSIS.
#define VRK_USAGE                                                                                  \
    "Usage: vrk-export [--relink] PROJECT.tor TOURNAMENT_SCRIPT PHOTO_SCRIPT\n"                    \
    "  or:  vrk-export [--relink] --compile [--timeout SECONDS] PROJECT.tor TOURNAMENT_SCRIPT "    \
    "PHOTO_SCRIPT\n"                                                                               \
    "  or:  vrk-export --check [--relink] PROJECT.tor\n"

const char usage_line[] = VRK_USAGE "Try 'vrk-export --help' for more.\n";

// The whole --help text, written out so that it reads well as a manual page too.
const char help_text[] =
    VRK_USAGE "\n"
              "Writes the tournament script and the photo script of the tournament project\n"
              "PROJECT.tor, byte for byte as File \"Export to VRK\" of the editor writes them.\n"
              "The names are used exactly as given (no extension is added); the tournament\n"
              "script refers to the photo script by its file name without folder. Relative\n"
              "pilot paths in the project count from the project file's folder.\n"
              "\n"
              "An export to the same folders in another vrk-export or editor waits for this\n"
              "one. Ended by SIGINT, SIGTERM or SIGHUP before it puts the scripts in place\n"
              "(also while it waits), vrk-export leaves every file as it was.\n"
              "\n"
              "With --compile, enemies.exe and photos.exe are then run on the scripts, both\n"
              "at once, and vrk-export waits for them. Each runs in its own script's folder\n"
              "(enemies.exe in the tournament script's, photos.exe in the photo script's) and\n"
              "is looked for (in any case) in that folder, beside vrk-export, then in PATH. A\n"
              "DOS program runs through DOSBox (apt install dosbox), without a window; both\n"
              "script names must then be DOS names such as CUP.TRN. A Windows program runs\n"
              "through wine (apt install wine; a 32-bit one on amd64 also needs\n"
              "dpkg --add-architecture i386 and wine32:i386). Any other program with its run\n"
              "bit is started directly. Every line a tool writes is printed with the tool's\n"
              "name in front, and then how it ended (on standard error when it failed).\n"
              "Each tool runs in a process group of its own, and whatever it started ends\n"
              "with it (SIGTERM, then SIGKILL a second later). Ended by SIGINT, SIGTERM or\n"
              "SIGHUP, vrk-export ends the tools first; a killed vrk-export takes them with\n"
              "it.\n"
              "\n"
              "With --check, nothing is written: every problem the compiler would meet is\n"
              "printed, one a line (a pilot file that is missing or cannot be read, a\n"
              "Required Enemy that names no pilot or the pilot itself, a file listed twice).\n"
              "\n"
              "With --relink, a pilot file that does not exist where the project says is\n"
              "looked for by its file name (after the last / or \\) in the project's folder\n"
              "and two levels of subfolders below it, as the editor's Load offers; each one\n"
              "found is used for this run and told on standard error. The project file is\n"
              "not changed.\n"
              "\n"
              "Options:\n"
              "  --check            print every problem of the tournament and write nothing\n"
              "  --relink           use pilot files found beside the project for missing ones\n"
              "  --compile          then run the compiler tools on the scripts and wait for them\n"
              "  --timeout SECONDS  with --compile: end a tool that runs longer, and both\n"
              "                     tools when preparing wine takes longer (no limit\n"
              "                     otherwise)\n"
              "  -h, --help         show this text and exit\n"
              "  -v, --version      show the program's name and version and exit\n"
              "\n"
              "Exit status:\n"
              "  0  the scripts are written; with --compile, both tools also ran and\n"
              "     returned 0; with --check, nothing was found\n"
              "  1  a problem: the input could not be exported (every file is left as it\n"
              "     was), or with --compile a tool could not be found or started, or it\n"
              "     crashed, ran past the time limit or returned another code (the scripts\n"
              "     stay written); with --check, something was found\n"
              "  2  wrong usage\n"
              "\n"
              "Environment:\n"
              "  PATH               the last places where the tools are looked for\n"
              "  VRK_DOSBOX         the DOSBox program that runs DOS tools (default: dosbox\n"
              "                     from PATH)\n"
              "  VRK_WINE           the wine program that runs Windows tools (default: wine\n"
              "                     from PATH)\n"
              "  VRK_DOSBOX_WINDOW  when 1, DOSBox shows its window while a DOS tool runs\n"
              "  TMPDIR             where each DOS tool's run folder is made (default: /tmp)\n"
              "  WINEDEBUG          wine's own messages; unless set, -all (none of them)\n"
              "  WINEPREFIX         the wine prefix; one not made yet is made first, once\n"
              "\n"
              "Examples:\n"
              "  vrk-export cup.tor CUP.TRN CUP.PIC\n"
              "         Write both scripts into the current folder.\n"
              "  vrk-export --compile --timeout 60 cup.tor game/CUP.TRN game/CUP.PIC\n"
              "         Write both scripts into game/ and run the compiler tools there.\n"
              "  vrk-export --check --relink cup.tor\n"
              "         List what would trip the compiler, using moved pilot files.\n";

void print_error(const QString& message)
{
    std::fprintf(stderr, "vrk-export: %s\n", message.toLocal8Bit().constData());
}

void print_line(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The work is done and said: the program ends without taking apart what it built (a long
// tournament's paths among it, tens of thousands of small frees), which the system takes back
// at once anyway.
[[noreturn]] void end_at_once(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

int usage_error(const QString& problem)
{
    print_error(problem);
    std::fputs(usage_line, stderr);
    return wrong_usage;
}

// Names reach Qt as UTF-8; the bytes of one that is not would turn into U+FFFD and lead to
// another file, or none. Refused up front, with the bytes shown as they are.
bool arguments_are_utf8(int argc, char* argv[])
{
    bool all = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView bytes(argv[i]);
        if (bytes.isValidUtf8())
            continue;
        QByteArray shown;
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            shown += byte >= 0x20 && byte < 0x7f ? QByteArray(1, c)
                                                 : "\\x" + QByteArray::number(byte, 16).toUpper();
        }
        std::fprintf(stderr,
                     "vrk-export: \"%s\": the name is not valid UTF-8, and vrk-export can only "
                     "use names that are. Rename the file. Nothing was written.\n",
                     shown.constData());
        all = false;
    }
    return all;
}

QString version()
{
    return QStringLiteral("%1.%2.%3")
        .arg(VRK_VERSION_MAJOR)
        .arg(VRK_VERSION_MINOR)
        .arg(VRK_VERSION_PATCH);
}

// The signal that ended the export or the tools' run early, raised again once they are done.
int ending_signal = 0;

// Runs both tools at once and waits for them; true when both returned 0. `time_limit` in
// milliseconds, 0 for none.
bool compile(int& argc, char* argv[], const QString& tournament_script, const QString& photo_script,
             int time_limit)
{
    // Only the tools' run needs an event loop, and with it an application object; the export
    // before it does without the application's start-up (the system locale among others).
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vrk-export"));
    QCoreApplication::setApplicationVersion(version());
    if (const QString apart = scripts_apart_warning(tournament_script, photo_script);
        !apart.isEmpty())
        print_error(QStringLiteral("warning: ") + apart);
    ToolBatch batch(compiler_tools(tournament_script, photo_script), start_process);
    batch.set_time_limit(time_limit);
    QEventLoop loop;
    // The tools are ended, and their run folders removed, before the program ends by the
    // signal.
    EndingSignals ending;
    QObject::connect(&ending, &EndingSignals::caught, &loop, [&batch] { batch.stop(); });
    const auto name = [&batch](int tool) { return batch.run(tool).tool().name; };
    QObject::connect(&batch, &ToolBatch::preparing, &loop,
                     [](const QString& what) { print_error(what); });
    QObject::connect(&batch, &ToolBatch::output_line, &loop,
                     [&name](int tool, const QString& line) {
                         print_line(name(tool) + QStringLiteral(": ") + line);
                     });
    // Wine's own lines are not the tool's: they go to standard error, marked as wine's.
    QObject::connect(&batch, &ToolBatch::host_line, &loop, [&name](int tool, const QString& line) {
        std::fprintf(stderr, "%s (wine): %s\n", name(tool).toLocal8Bit().constData(),
                     line.toLocal8Bit().constData());
    });
    QObject::connect(&batch, &ToolBatch::finished, &loop, &QEventLoop::quit);
    batch.start();
    if (!batch.is_done())
        loop.exec();
    // Also a signal that came before the loop ran, or as it ended.
    ending_signal = ending.take();
    for (int tool = 0; tool < batch.size(); ++tool) {
        const ToolRun& run = batch.run(tool);
        const ToolOutcome& outcome = run.outcome();
        if (outcome.end == ToolOutcome::End::NotRun) {
            print_error(run.tool().name + QStringLiteral(" did not run. ") + outcome.reason +
                        QStringLiteral("\nThe scripts are written; only the compiler did not "
                                       "run."));
        } else if (outcome.failed()) {
            // Beside what the tools said, a failure must reach whoever reads only errors.
            std::fprintf(stderr, "%s\n",
                         (run.tool().name + u' ' + outcome.text()).toLocal8Bit().constData());
        } else {
            print_line(run.tool().name + u' ' + outcome.text());
        }
    }
    return batch.all_well();
}

// The pilot files found beside the project stand in for the missing ones; each is told.
void relink(TournamentProject& project, const QString& project_path)
{
    const RelinkSearch search = find_moved_pilots(project.pilot_paths, project_path);
    for (int position : search.relinked)
        print_error(QStringLiteral("%1: pilot %2: \"%3\" does not exist; using \"%4\"")
                        .arg(printable_for_message(project_path))
                        .arg(position + 1)
                        .arg(printable_for_message(project.pilot_paths.at(position)),
                             printable_for_message(search.paths.at(position))));
    for (qsizetype index = 0; index < search.ambiguous.size(); ++index) {
        const int position = search.ambiguous.at(index);
        print_error(QStringLiteral("%1: pilot %2: \"%3\" does not exist, and its name was found "
                                   "more than once, so none is used: \"%4\"")
                        .arg(printable_for_message(project_path))
                        .arg(position + 1)
                        .arg(printable_for_message(project.pilot_paths.at(position)),
                             printable_for_message(
                                 search.candidates.at(index).join(QStringLiteral("\", \"")))));
    }
    project.pilot_paths = search.paths;
}

// Prints every finding; the exit status says whether there was any. Missing files get the hint
// of --relink unless it was given.
int check(const TournamentProject& project, const QString& project_path, bool relinked)
{
    TournamentCheckRequest request;
    request.paths = project.pilot_paths;
    request.working_folder = QFileInfo(project_path).absolutePath();
    const QList<TournamentFinding> findings = check_tournament(request);
    bool missing = false;
    for (const TournamentFinding& finding : findings) {
        print_line(finding_line(project_path, finding));
        missing = missing || finding.kind == TournamentFinding::Kind::Missing;
    }
    if (missing && !relinked)
        print_line(QStringLiteral("Try --relink to look for them beside the project."));
    return findings.isEmpty() ? written : failed;
}

int run(int& argc, char* argv[])
{
    if (!arguments_are_utf8(argc, argv))
        return failed;
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromUtf8(argv[i]));

    // The help text is our own (above); the parser only parses.
    QCommandLineParser parser;
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show the help."));
    const QCommandLineOption version_option({QStringLiteral("v"), QStringLiteral("version")},
                                            QStringLiteral("Show the version."));
    const QCommandLineOption compile_option(QStringLiteral("compile"),
                                            QStringLiteral("Run the compiler tools."));
    const QCommandLineOption timeout_option(QStringLiteral("timeout"),
                                            QStringLiteral("End a tool that runs longer."),
                                            QStringLiteral("SECONDS"));
    const QCommandLineOption check_option(QStringLiteral("check"),
                                          QStringLiteral("Check the tournament."));
    const QCommandLineOption relink_option(QStringLiteral("relink"),
                                           QStringLiteral("Use pilot files found beside it."));
    parser.addOptions(
        {help_option, version_option, compile_option, timeout_option, check_option, relink_option});
    if (!parser.parse(arguments))
        return usage_error(parser.errorText());
    if (parser.isSet(help_option)) {
        std::fputs(help_text, stdout);
        return written;
    }
    if (parser.isSet(version_option)) {
        print_line(QStringLiteral("vrk-export ") + version());
        return written;
    }
    int time_limit = 0;
    if (parser.isSet(timeout_option)) {
        if (!parser.isSet(compile_option))
            return usage_error(QStringLiteral("--timeout is for --compile only"));
        const QString given = parser.value(timeout_option);
        bool number = false;
        const double seconds = given.toDouble(&number);
        // QTimer counts milliseconds in an int: up to 24 days.
        if (!number || !std::isfinite(seconds) || seconds <= 0 || seconds > 2'000'000)
            return usage_error(QStringLiteral("--timeout wants a number of seconds above 0 "
                                              "and up to 2000000, not \"%1\"")
                                   .arg(given));
        time_limit = std::max(1, int(std::lround(seconds * 1000)));
    }
    const QStringList names = parser.positionalArguments();
    const bool checking = parser.isSet(check_option);
    if (checking && parser.isSet(compile_option))
        return usage_error(QStringLiteral("--check writes nothing, so it cannot --compile"));
    if (checking && names.size() != 1)
        return usage_error(
            QStringLiteral("--check expects 1 name (the project), got %1").arg(names.size()));
    if (!checking && names.size() != 3)
        return usage_error(
            QStringLiteral("expected 3 names (project, tournament script, photo script), got %1")
                .arg(names.size()));
    const QString& project_path = names.at(0);
    Result<TournamentProject> project = read_tournament_project(project_path);
    if (!project) {
        print_error(project.error());
        return failed;
    }
    // Relative entries count from the project file's folder, as in the editor; the check
    // names them as listed.
    const auto resolve_relative = [&project, &project_path] {
        const QString folder = QFileInfo(project_path).absolutePath();
        for (QString& entry : project.value().pilot_paths)
            entry = resolve_entry(folder, entry);
    };
    if (parser.isSet(relink_option)) {
        resolve_relative();
        relink(project.value(), project_path);
    }
    if (checking)
        return check(project.value(), project_path, parser.isSet(relink_option));
    resolve_relative();
    const QString& tournament_script = names.at(1);
    const QString& photo_script = names.at(2);
    for (const QString* script : {&tournament_script, &photo_script}) {
        if (same_file(*script, project_path)) {
            print_error(QStringLiteral("\"%1\" is the project file itself. No script was written.")
                            .arg(printable_for_message(*script)));
            return failed;
        }
    }
    // Without --compile the program ends once the scripts are in place: the old ones are freed
    // by a process of their own rather than waited for.
    if (!parser.isSet(compile_option))
        set_replaced_files_release(&release_in_process_of_its_own);
    Status exported = Status::success();
    {
        // A signal that ends the program abandons the export, also while it waits for another
        // export to the same folders, and every file stays as it was; once the scripts are
        // being put in place, they are put in place first.
        const NotedEndingSignals ending;
        exported = export_tournament(project.value(), tournament_script, photo_script, {},
                                     [&ending] { return ending.caught() != 0; });
        ending_signal = ending.caught();
    }
    if (!exported) {
        print_error(exported.error());
        return failed;
    }
    if (ending_signal != 0)
        return written; // and main() ends by the signal
    if (!parser.isSet(compile_option))
        end_at_once(written);
    return compile(argc, argv, tournament_script, photo_script, time_limit) ? written : failed;
}

} // namespace

int main(int argc, char* argv[])
{
    // Past a file-size limit a write then fails with "File too large" and is told like any
    // other write error, instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const int status = run(argc, argv);
        // Ended by a signal: the tools and their folders are gone; now the signal has its way.
        if (ending_signal != 0)
            end_by_signal(ending_signal);
        return status;
    } catch (const std::bad_alloc&) {
        // The temporary files went with the stack; no script was replaced.
        std::fputs("vrk-export: there is not enough memory.\n", stderr);
        return failed;
    }
}
