#include "dosbox_host.h"

#include "files/file_replacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/falloc.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrk {
namespace {

// DOSBox aborts on mount paths much past 200 bytes; the files inside add up to 80 more.
constexpr qsizetype longest_run_folder = 128;

// What RUN.BAT leaves in E:\FAIL.TXT when it could not run the tool.
const char no_c_drive[] = "C";
const char no_d_drive[] = "D";
const char no_tool[] = "TOOL";
const char not_loaded[] = "EXEC "; // and DOS's error number

// Fast, silent, and no configuration file written into the user's home.
const char dosbox_configuration[] = "[cpu]\r\ncycles=max\r\n"
                                    "[mixer]\r\nnosound=true\r\n"
                                    "[speaker]\r\npcspeaker=false\r\n";

QString control_character_name(QChar c)
{
    const QString code = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    switch (c.unicode()) {
    case '\r':
        return QStringLiteral("a carriage return (%1)").arg(code);
    case '\n':
        return QStringLiteral("a line feed (%1)").arg(code);
    case '\t':
        return QStringLiteral("a tab (%1)").arg(code);
    default:
        return QStringLiteral("the control character %1").arg(code);
    }
}

bool is_control(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// `text` with its control characters written out, so that a message shows them.
QString shown(const QString& text)
{
    QString result;
    for (QChar c : text) {
        if (c == u'\r')
            result += QStringLiteral("\\r");
        else if (c == u'\n')
            result += QStringLiteral("\\n");
        else if (is_control(c))
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

// Folder names of the user's go only into links, where any name works; control characters
// are refused all the same, as no one means them and they break every message that shows them.
Status check_folder_name(const QString& folder, const QString& what)
{
    for (QChar c : folder) {
        if (is_control(c))
            return Status::failure(
                QStringLiteral("DOSBox will not be given the %1 \"%2\": its name holds %3. "
                               "Rename the folder.")
                    .arg(what, shown(folder), control_character_name(c)));
    }
    return Status::success();
}

// RUNNER.COM, assembled from dos/runner.asm: loads the tool and writes its exit code, or why
// DOS could not load it, into E:.
const unsigned char runner_bytes[] = {
    0xbc, 0x90, 0x05, 0xbb, 0x9f, 0x05, 0xb1, 0x04, 0xd3, 0xeb, 0xb4, 0x4a, 0xcd, 0x21, 0xbe, 0x81,
    0x00, 0x31, 0xc9, 0x8a, 0x0e, 0x80, 0x00, 0xe3, 0x0a, 0xac, 0x49, 0x3c, 0x20, 0x74, 0xf8, 0x4e,
    0x41, 0xeb, 0x03, 0xe9, 0x95, 0x00, 0xbf, 0x3c, 0x02, 0xe3, 0x0f, 0x8a, 0x04, 0x3c, 0x20, 0x74,
    0x09, 0x3c, 0x0d, 0x74, 0x05, 0xaa, 0x46, 0x49, 0xeb, 0xef, 0xc6, 0x05, 0x00, 0x88, 0x0e, 0xbe,
    0x02, 0xbf, 0xbf, 0x02, 0xf3, 0xa4, 0xc6, 0x05, 0x0d, 0xbe, 0xbf, 0x02, 0xbf, 0x40, 0x03, 0xb8,
    0x01, 0x29, 0xcd, 0x21, 0xbf, 0x68, 0x03, 0xb8, 0x01, 0x29, 0xcd, 0x21, 0xc7, 0x06, 0x2e, 0x02,
    0x00, 0x00, 0xc7, 0x06, 0x30, 0x02, 0xbe, 0x02, 0x8c, 0x0e, 0x32, 0x02, 0xc7, 0x06, 0x34, 0x02,
    0x40, 0x03, 0x8c, 0x0e, 0x36, 0x02, 0xc7, 0x06, 0x38, 0x02, 0x68, 0x03, 0x8c, 0x0e, 0x3a, 0x02,
    0x89, 0x26, 0x2c, 0x02, 0xba, 0x3c, 0x02, 0xbb, 0x2e, 0x02, 0xb8, 0x00, 0x4b, 0xcd, 0x21, 0xfa,
    0x8c, 0xcb, 0x8e, 0xd3, 0x2e, 0x8b, 0x26, 0x2c, 0x02, 0xfb, 0x8e, 0xdb, 0x8e, 0xc3, 0x72, 0x1d,
    0xb4, 0x4d, 0xcd, 0x21, 0xbf, 0x1d, 0x02, 0xe8, 0x2a, 0x00, 0xba, 0x05, 0x02, 0xbe, 0x1d, 0x02,
    0xb9, 0x05, 0x00, 0xe8, 0x38, 0x00, 0xb8, 0x00, 0x4c, 0xcd, 0x21, 0xb0, 0x00, 0xbf, 0x27, 0x02,
    0xe8, 0x11, 0x00, 0xba, 0x11, 0x02, 0xbe, 0x22, 0x02, 0xb9, 0x0a, 0x00, 0xe8, 0x1f, 0x00, 0xb8,
    0x01, 0x4c, 0xcd, 0x21, 0x30, 0xe4, 0xb3, 0x64, 0xf6, 0xf3, 0x04, 0x30, 0xaa, 0x88, 0xe0, 0x30,
    0xe4, 0xb3, 0x0a, 0xf6, 0xf3, 0x04, 0x30, 0xaa, 0x88, 0xe0, 0x04, 0x30, 0xaa, 0xc3, 0x51, 0xb4,
    0x3c, 0x31, 0xc9, 0xcd, 0x21, 0x59, 0x72, 0x0c, 0x89, 0xc3, 0x89, 0xf2, 0xb4, 0x40, 0xcd, 0x21,
    0xb4, 0x3e, 0xcd, 0x21, 0xc3, 0x45, 0x3a, 0x5c, 0x45, 0x58, 0x49, 0x54, 0x2e, 0x54, 0x58, 0x54,
    0x00, 0x45, 0x3a, 0x5c, 0x46, 0x41, 0x49, 0x4c, 0x2e, 0x54, 0x58, 0x54, 0x00, 0x30, 0x30, 0x30,
    0x0d, 0x0a, 0x45, 0x58, 0x45, 0x43, 0x20, 0x30, 0x30, 0x30, 0x0d, 0x0a,
};

// What DOSBox runs in its E: drive. The mounts are made here, so that what DOSBox says about
// them is kept; each is checked, and the tool too, before RUNNER.COM runs it. A DOS tool can
// write only to C: (the scripts' folder) and E: (the run's own).
QByteArray dos_batch(const DosRunFolder& folder, const QString& tool_file_name,
                     const QStringList& arguments)
{
    const QString tool = QStringLiteral("D:\\") + tool_file_name.toUpper();
    QStringList words{QStringLiteral("E:\\RUNNER.COM"), tool};
    for (const QString& argument : arguments) {
        QString word = argument;
        words.append(word.replace(u'%', QStringLiteral("%%")));
    }
    const auto fail = [](const char* marker) {
        return QStringLiteral("echo %1> E:\\FAIL.TXT").arg(QString::fromLatin1(marker));
    };
    const QString mount_c =
        QStringLiteral("mount c \"%1\" > E:\\DOSBOX.TXT").arg(folder.file(QStringLiteral("C")));
    // The tool's folder is only read: mounted as a CD-ROM drive.
    const QString mount_d = QStringLiteral("mount d \"%1\" -t cdrom >> E:\\DOSBOX.TXT")
                                .arg(folder.file(QStringLiteral("D")));
    const QStringList lines{QStringLiteral("@echo off"),
                            mount_c,
                            QStringLiteral("if not exist C:\\NUL goto no_c"),
                            mount_d,
                            QStringLiteral("if not exist D:\\NUL goto no_d"),
                            QStringLiteral("if not exist %1 goto no_tool").arg(tool),
                            QStringLiteral("C:"),
                            words.join(u' ') + QStringLiteral(" > E:\\OUTPUT.TXT"),
                            QStringLiteral("goto end"),
                            QStringLiteral(":no_c"),
                            fail(no_c_drive),
                            QStringLiteral("goto end"),
                            QStringLiteral(":no_d"),
                            fail(no_d_drive),
                            QStringLiteral("goto end"),
                            QStringLiteral(":no_tool"),
                            fail(no_tool),
                            QStringLiteral(":end"),
                            QStringLiteral("exit")};
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLocal8Bit();
}

// DOS's own words for the errors its loader gives.
QString dos_load_error(int error)
{
    switch (error) {
    case 2:
        return QStringLiteral("file not found");
    case 3:
        return QStringLiteral("path not found");
    case 5:
        return QStringLiteral("access denied");
    case 8:
        return QStringLiteral("not enough memory");
    case 10:
        return QStringLiteral("bad environment");
    case 11:
        return QStringLiteral("bad format");
    default:
        return QStringLiteral("error %1").arg(error);
    }
}

Status write_file(const QString& path, const QByteArray& bytes)
{
    FileReplacement file(path);
    if (Status opened = file.open(); !opened)
        return opened;
    if (file.device().write(bytes) != bytes.size())
        return file.write_failure(file.device().errorString());
    return commit_replacements({&file});
}

// The start of a file DOSBox wrote, or nothing when there is none.
std::optional<QByteArray> read_small_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(8192);
}

bool process_is_gone(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), 0) != 0 &&
           errno == ESRCH;
}

} // namespace

QByteArrayView dos_runner()
{
    return {reinterpret_cast<const char*>(runner_bytes), sizeof runner_bytes};
}

Status check_dosbox_path(const QString& path, const QString& what)
{
    for (QChar c : path) {
        if (is_control(c) || c == u'"' || c == u'%')
            return Status::failure(
                QStringLiteral("DOSBox cannot use the %1 \"%2\": its name holds %3, which "
                               "DOSBox's mount line cannot take.")
                    .arg(what, shown(path),
                         is_control(c) ? control_character_name(c)
                                       : QStringLiteral("\"%1\"").arg(c)));
    }
    if (path.toLocal8Bit().size() > longest_run_folder)
        return Status::failure(
            QStringLiteral("DOSBox cannot use the %1 \"%2\": its path is longer than %3 bytes.")
                .arg(what, path)
                .arg(longest_run_folder));
    return Status::success();
}

Result<std::unique_ptr<DosRunFolder>> DosRunFolder::make(const QString& temporary_folder)
{
    const QString temporary = QDir::cleanPath(QDir(temporary_folder).absolutePath());
    remove_dead_run_folders(temporary);
    QString path = QStringLiteral("%1/%2%3-XXXXXX")
                       .arg(temporary, name_prefix)
                       .arg(QCoreApplication::applicationPid());
    const QString what = QStringLiteral("temporary folder (TMPDIR)");
    if (Status checked = check_dosbox_path(path, what); !checked)
        return checked;
    QByteArray name = QFile::encodeName(path);
    if (!::mkdtemp(name.data()))
        return Status::failure(QStringLiteral("Cannot make a folder for DOSBox in \"%1\": %2.")
                                   .arg(temporary, qt_error_string(errno)));
    path = QFile::decodeName(name);
    // The lock appears only once it is held, so another run never finds it free too early.
    const QByteArray lock_name = QFile::encodeName(path + QStringLiteral("/lock"));
    const QByteArray new_lock_name = lock_name + ".new";
    const int lock =
        ::open(new_lock_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::unique_ptr<DosRunFolder> folder(new DosRunFolder(path, lock));
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0 ||
        ::rename(new_lock_name.constData(), lock_name.constData()) != 0 ||
        !QDir().mkdir(folder->file(QStringLiteral("E"))))
        return Status::failure(QStringLiteral("Cannot make a folder for DOSBox in \"%1\": %2.")
                                   .arg(temporary, qt_error_string(errno)));
    return folder;
}

DosRunFolder::~DosRunFolder()
{
    // Qt removes links without following them.
    QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

void remove_dead_run_folders(const QString& temporary_folder)
{
    static const QRegularExpression run_name(
        QStringLiteral("^%1([0-9]{1,10})-[A-Za-z0-9]{6}$").arg(DosRunFolder::name_prefix));
    const QFileInfoList found =
        QDir(temporary_folder)
            .entryInfoList({DosRunFolder::name_prefix.toString() + u'*'},
                           QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : found) {
        const QRegularExpressionMatch match = run_name.match(info.fileName());
        if (!match.hasMatch() || info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        const QByteArray lock_name =
            QFile::encodeName(info.absoluteFilePath() + QStringLiteral("/lock"));
        const int lock = ::open(lock_name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock >= 0) {
            // Held while its run lives, and let go by the system when that run dies.
            if (::flock(lock, LOCK_EX | LOCK_NB) == 0)
                QDir(info.absoluteFilePath()).removeRecursively();
            ::close(lock);
        } else if (errno == ENOENT && process_is_gone(match.captured(1).toLongLong())) {
            QDir(info.absoluteFilePath()).removeRecursively();
        }
    }
}

DosBoxHost::DosBoxHost(CompilerTool tool, FoundTool found)
    : m_tool(std::move(tool)), m_found(std::move(found))
{
    m_poll.setInterval(200);
    connect(&m_poll, &QTimer::timeout, this, [this] { read_output(false); });
}

DosBoxHost::~DosBoxHost()
{
    // DOSBox first, or it could still write into the folder as it goes.
    end_process();
}

Status DosBoxHost::start(const Starter& starter)
{
    const QString tool_folder = QFileInfo(m_found.path).absolutePath();
    for (const auto& [folder, what] :
         {std::pair{m_tool.working_directory, QStringLiteral("scripts' folder")},
          std::pair{tool_folder, QStringLiteral("tool's folder")}}) {
        if (Status checked = check_folder_name(folder, what); !checked)
            return checked;
    }
    Result<std::unique_ptr<DosRunFolder>> made = DosRunFolder::make(QDir::tempPath());
    if (!made)
        return made.status();
    m_folder = std::move(made).value();
    ProgramLaunch launch;
    Status prepared = Status::success();
    if (!QFile::link(QDir(m_tool.working_directory).absolutePath(),
                     m_folder->file(QStringLiteral("C"))) ||
        !QFile::link(tool_folder, m_folder->file(QStringLiteral("D"))))
        prepared = Status::failure(
            QStringLiteral("Cannot make the links for DOSBox in \"%1\".").arg(m_folder->path()));
    if (prepared)
        prepared = write_run_files(launch);
    if (prepared)
        prepared = start_process(starter, launch);
    if (!prepared) {
        m_folder.reset();
        return prepared;
    }
    m_command = QStringLiteral("DOSBox: ") + command_line_text(launch);
    connect(&process(), &QProcess::readyReadStandardOutput, this, &DosBoxHost::read_dosbox_said);
    m_poll.start();
    return Status::success();
}

Status DosBoxHost::write_run_files(ProgramLaunch& launch)
{
    const QString batch = m_folder->file(QStringLiteral("E/RUN.BAT"));
    const QString configuration = m_folder->file(QStringLiteral("dosbox.conf"));
    if (Status written = write_file(
            batch, dos_batch(*m_folder, QFileInfo(m_found.path).fileName(), m_tool.arguments));
        !written)
        return written;
    if (Status written = write_file(configuration, dosbox_configuration); !written)
        return written;
    if (Status written =
            write_file(m_folder->file(QStringLiteral("E/RUNNER.COM")), dos_runner().toByteArray());
        !written)
        return written;
    // The last command ends DOSBox even when RUN.BAT could not be reached.
    launch.program = m_found.host;
    launch.arguments = {QStringLiteral("-conf"),
                        configuration,
                        QStringLiteral("-c"),
                        QStringLiteral("mount e \"%1\"").arg(m_folder->file(QStringLiteral("E"))),
                        QStringLiteral("-c"),
                        QStringLiteral("E:\\RUN.BAT"),
                        QStringLiteral("-c"),
                        QStringLiteral("exit")};
    launch.working_directory = m_tool.working_directory;
    // Without a display of its own DOSBox runs unseen; VRK_DOSBOX_WINDOW shows its window.
    if (!m_tool.show_dosbox_window)
        launch.environment = {QStringLiteral("SDL_VIDEODRIVER=dummy"),
                              QStringLiteral("SDL_AUDIODRIVER=dummy")};
    return Status::success();
}

void DosBoxHost::read_dosbox_said()
{
    // DOSBox's own chatter; it matters only when DOSBox fails.
    m_dosbox_said = (m_dosbox_said + process().readAllStandardOutput()).right(8192);
}

void DosBoxHost::read_output(bool to_the_end)
{
    QFile output(m_folder->file(QStringLiteral("E/OUTPUT.TXT")));
    // Read and write: what has been read is dropped from the disk.
    if (!output.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return;
    // A bounded bite at a time, so that a tool that writes without end cannot hold things up.
    do {
        if (m_lines.is_full()) {
            // Past what is shown the rest is only counted.
            m_lines.count_dropped(std::max<qint64>(0, output.size() - m_output_read));
            m_output_read = std::max(m_output_read, output.size());
            break;
        }
        if (!output.seek(m_output_read))
            break;
        QByteArray bytes = output.read(qint64(1024) * 1024);
        // DOSBox makes the file longer before the bytes are in it; until DOSBox has closed it
        // normally, what reads as zeros may be still to come.
        if (!to_the_end || was_killed())
            bytes.truncate(qsizetype(std::strlen(bytes.constData())));
        if (bytes.isEmpty())
            break;
        m_output_read += bytes.size();
        pass(m_lines.add(bytes));
    } while (to_the_end);
    // The file keeps its length, as DOSBox writes on at its end, but what has been read no
    // longer takes room on the disk: a tool that writes without end cannot fill it. Where the
    // file system cannot do that, the file grows as before.
    ::fallocate(output.handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, m_output_read);
}

void DosBoxHost::process_finished(int exit_code, QProcess::ExitStatus status)
{
    m_poll.stop();
    read_dosbox_said();
    read_output(true);
    pass(m_lines.finish());
    ToolOutcome result = status == QProcess::CrashExit
                             ? ToolOutcome{ToolOutcome::End::Crashed, 0, 0, process().errorString()}
                             : outcome(exit_code);
    // DOSBox's own messages tell why it brought no exit code back; not when it was ended.
    if (!was_killed() &&
        (result.end == ToolOutcome::End::NoExitCode || result.end == ToolOutcome::End::Crashed))
        pass(dosbox_messages(true));
    m_folder.reset();
    Q_EMIT ended(result);
}

ToolOutcome DosBoxHost::outcome(int dosbox_exit_code) const
{
    ToolOutcome result;
    result.end = ToolOutcome::End::NoExitCode;
    if (dosbox_exit_code != 0) {
        result.reason =
            QStringLiteral("DOSBox itself ended with exit code %1").arg(dosbox_exit_code);
        return result;
    }
    const QByteArray marker = read_small_file(m_folder->file(QStringLiteral("E/FAIL.TXT")))
                                  .value_or(QByteArray())
                                  .trimmed();
    if (!marker.isEmpty()) {
        result.end = ToolOutcome::End::NotRun;
        result.reason =
            marker.startsWith(not_loaded)
                ? QStringLiteral("DOS could not load the tool \"%1\": %2.")
                      .arg(m_found.path, dos_load_error(marker.mid(sizeof not_loaded - 1).toInt()))
            : marker == no_c_drive
                ? QStringLiteral("DOSBox could not mount the scripts' folder \"%1\" as C:.")
                      .arg(m_tool.working_directory)
            : marker == no_d_drive
                ? QStringLiteral("DOSBox could not mount the tool's folder \"%1\" as D:.")
                      .arg(QFileInfo(m_found.path).absolutePath())
                : QStringLiteral("DOSBox did not find the tool \"%1\" as D:\\%2.")
                      .arg(m_found.path, QFileInfo(m_found.path).fileName().toUpper());
        const QStringList said =
            marker.startsWith(not_loaded) ? QStringList() : dosbox_messages(false);
        if (!said.isEmpty())
            result.reason += u'\n' + said.join(u'\n');
        return result;
    }
    const std::optional<QByteArray> exit_text =
        read_small_file(m_folder->file(QStringLiteral("E/EXIT.TXT")));
    if (!exit_text) {
        result.reason = QStringLiteral("DOSBox did not run the tool to its end");
        return result;
    }
    bool number = false;
    const int code = exit_text->left(16).trimmed().toInt(&number);
    if (!number) {
        result.reason = QStringLiteral("DOSBox did not say how the tool ended");
        return result;
    }
    result.end = ToolOutcome::End::Finished;
    result.exit_code = code;
    return result;
}

QStringList DosBoxHost::dosbox_messages(bool with_its_own_output) const
{
    QByteArray said =
        read_small_file(m_folder->file(QStringLiteral("E/DOSBOX.TXT"))).value_or(QByteArray());
    if (with_its_own_output)
        said += '\n' + m_dosbox_said;
    QStringList lines;
    for (const QByteArray& line : said.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(QStringLiteral("DOSBox: ") + QString::fromLocal8Bit(line.trimmed()));
    }
    return lines;
}

} // namespace vrk
