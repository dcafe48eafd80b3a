// vrk-export: File "Export to VRK" without a display, for shells and makefiles.
#include "export/compiler_tools.h"
#include "export/export_scripts.h"
#include "files/tournament_project_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <new>

using namespace vrk;

namespace {

enum ExitStatus { written = 0, failed = 1, wrong_usage = 2 };

const char usage_text[] =
    "Usage: vrk-export [--compile] PROJECT.tor TOURNAMENT_SCRIPT PHOTO_SCRIPT\n"
    "\n"
    "Writes the tournament script and the photo script of the tournament project\n"
    "PROJECT.tor, byte for byte as File \"Export to VRK\" of the editor writes them.\n"
    "The names are used exactly as given (no extension is added); the tournament\n"
    "script refers to the photo script by its file name without folder. Relative\n"
    "pilot paths in the project count from the current folder.\n"
    "\n"
    "  --compile   then start enemies.exe and photos.exe on the scripts, in the\n"
    "              photo script's folder, as the editor does\n"
    "  -h, --help  show this text\n"
    "\n"
    "Exit status: 0 when both scripts are written, 1 on any problem (a problem in\n"
    "the input leaves every file as it was), 2 for wrong usage.\n";

void print_error(const QString& message)
{
    std::fprintf(stderr, "vrk-export: %s\n", message.toLocal8Bit().constData());
}

int usage_error(const QString& problem)
{
    print_error(problem);
    std::fputs(usage_text, stderr);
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

int run(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!arguments_are_utf8(argc, argv))
        return failed;
    bool compile = false;
    bool options_done = false;
    QStringList names;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments) {
        if (!options_done && argument == u"--") {
            options_done = true;
        } else if (!options_done && (argument == u"-h" || argument == u"--help")) {
            std::fputs(usage_text, stdout);
            return written;
        } else if (!options_done && argument == u"--compile") {
            compile = true;
        } else if (!options_done && argument.startsWith(u'-') && argument.size() > 1) {
            return usage_error(QStringLiteral("unknown option \"%1\"").arg(argument));
        } else {
            names.append(argument);
        }
    }
    if (names.size() != 3)
        return usage_error(
            QStringLiteral("expected 3 names (project, tournament script, photo script), got %1")
                .arg(names.size()));
    const QString& project_path = names.at(0);
    const QString& tournament_script = names.at(1);
    const QString& photo_script = names.at(2);

    const Result<TournamentProject> project = read_tournament_project(project_path);
    if (!project) {
        print_error(project.error());
        return failed;
    }
    for (const QString* script : {&tournament_script, &photo_script}) {
        if (same_file(*script, project_path)) {
            print_error(QStringLiteral("\"%1\" is the project file itself. No script was written.")
                            .arg(*script));
            return failed;
        }
    }
    if (Status exported = export_tournament(project.value(), tournament_script, photo_script);
        !exported) {
        print_error(exported.error());
        return failed;
    }
    if (!compile)
        return written;

    const CompilerLaunches tools = compiler_launches(tournament_script, photo_script);
    int status = written;
    for (const ProgramLaunch& launch : tools.launches) {
        if (Status started = start_detached(launch); !started) {
            print_error(started.error());
            status = failed;
        }
    }
    for (const QString& problem : tools.problems) {
        print_error(problem + QStringLiteral("\nThe scripts are written; only the compiler did "
                                             "not run."));
        status = failed;
    }
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    // Past a file-size limit a write then fails with "File too large" and is told like any
    // other write error, instead of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // The temporary files went with the stack; no script was replaced.
        std::fputs("vrk-export: there is not enough memory.\n", stderr);
        return failed;
    }
}
