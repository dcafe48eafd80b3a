#include "test_programs.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vrk::testing {
namespace {

// Tests replace PATH to keep this machine's tools out; the programs they need are found
// through the PATH the test program was started with.
const QString& original_path()
{
    static const QString path = qEnvironmentVariable("PATH");
    return path;
}
// Calls the function during static initialization, before main() can run a test that replaces
// PATH. Without it the value would be read at the first lookup, which may come after the
// replacement.
[[maybe_unused]] const bool path_kept = !original_path().isNull();

} // namespace

QString test_program(const QString& name)
{
    return QDir(qEnvironmentVariable("VRK_TEST_BIN")).filePath(name);
}

void install_stand_in(const QString& path)
{
    // QFile::copy() refuses to overwrite, so an older file has to go first. A failed QVERIFY marks
    // the test as failed and leaves this function only; the caller goes on.
    QFile::remove(path);
    QVERIFY(QFile::copy(test_program(QStringLiteral("stand_in_tool")), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void make_stand_in_sleep(const QString& path, int seconds)
{
    write_bytes(path + QStringLiteral(".sleep"), QByteArray::number(seconds));
}

void make_stand_in_exit(const QString& path, int code)
{
    write_bytes(path + QStringLiteral(".exit"), QByteArray::number(code));
}

void make_stand_in_report(const QString& path, const QStringList& names)
{
    // One name per line, with a line end after the last one too.
    write_bytes(path + QStringLiteral(".env"), (names.join(u'\n') + u'\n').toLocal8Bit());
}

QString stand_in_hash(const QByteArray& bytes)
{
    // This is 64-bit FNV-1a: each byte is mixed in first and the product wraps at 64 bits. Empty
    // input gives the starting value, cbf29ce484222325.
    quint64 hash = 14695981039346656037ULL;
    for (char c : bytes) {
        // The cast keeps a byte such as 0xE9 at 233; a signed char would be extended and flip the
        // upper bits as well.
        hash ^= quint8(c);
        hash *= 1099511628211ULL;
    }
    // Padded with zeros to 16 hex digits, so that hashes compare as text.
    return QStringLiteral("%1").arg(hash, 16, 16, QChar(u'0'));
}

QString stand_in_hash_of(const QString& file)
{
    return stand_in_hash(read_bytes(file));
}

QString hash_seen_by(const QString& tool_path)
{
    return QString::fromLatin1(read_bytes(tool_path + QStringLiteral(".hash"))).trimmed();
}

std::optional<QString> installed_program(const QString& name)
{
    // Passing the folders explicitly keeps the lookup off the current PATH. The fixed folders come
    // last, so a program in the saved path wins.
    QStringList folders = original_path().split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin");
    const QString found = QStandardPaths::findExecutable(name, folders);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> dos_tools_missing()
{
    for (const char* tool : {"nasm", "dosbox"}) {
        if (!installed_program(QString::fromLatin1(tool)))
            return QStringLiteral("%1 is not installed (apt install nasm dosbox)")
                .arg(QString::fromLatin1(tool));
    }
    return std::nullopt;
}

Status make_dos_tool(const QString& path, int exit_code, const QString& log_name,
                     const QStringList& defines)
{
    const std::optional<QString> nasm = installed_program(QStringLiteral("nasm"));
    if (!nasm)
        return Status::failure(QStringLiteral("no nasm"));
    // No shell is involved, so the quotes around the log name reach nasm and make the value a
    // string there.
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("bin"),
                          QStringLiteral("-DEXIT_CODE=%1").arg(exit_code),
                          QStringLiteral("-DLOG_NAME=\"%1\"").arg(log_name)};
    for (const QString& define : defines)
        arguments.append(QStringLiteral("-D") + define);
    arguments << QStringLiteral("-o") << path << QStringLiteral(VRK_DOS_TOOL_SOURCE);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(*nasm, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return Status::failure(QStringLiteral("nasm failed: ") +
                               QString::fromLocal8Bit(process.readAll()));
    return Status::success();
}

QByteArray small_dos_program()
{
    // mov ax, 0x4C00; int 0x21
    const QByteArray code("\xB8\x00\x4C\xCD\x21", 5);
    // Fields not set below stay zero, among them the relocation count and the entry point, so
    // execution starts at the first code byte.
    QByteArray header(0x20, '\0');
    const int size = int(header.size() + code.size());
    const auto put = [&header](int offset, int value) {
        header[offset] = char(value & 0xFF);
        header[offset + 1] = char(value >> 8);
    };
    header[0] = 'M';
    header[1] = 'Z';
    // With 32 header bytes and 5 of code the size is 37: 37 bytes in the last page, (37 + 511) /
    // 512 = 1 page, and 2 header paragraphs.
    put(0x02, size % 512);         // bytes in the last page
    put(0x04, (size + 511) / 512); // pages
    put(0x08, 0x20 / 16);          // header paragraphs
    put(0x0A, 0x10);               // minimum extra paragraphs, for the stack
    put(0x0C, 0xFFFF);
    put(0x10, 0x100); // SP
    put(0x18, 0x1C);  // relocation table
    return header + code;
}

ProgramRun finish_run(QProcess& process, int timeout_ms)
{
    // The process must be started and its end not yet waited for: waitForFinished() also returns
    // false at once for one that is not running, which would be reported as blocked.
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // Waits for the killed process to be reaped, so that it is no longer running when the
        // caller destroys the object.
        process.waitForFinished();
        qWarning() << process.program() << process.arguments() << "blocked";
        return {-2, {}, QStringLiteral("blocked")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QProcessEnvironment environment_for_tracing()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added at the end, so that options already set for the tests are kept.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    return environment;
}

bool can_run(const QString& program, const QStringList& arguments)
{
    QProcess probe;
    probe.start(program, arguments);
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

bool strace_can_trace()
{
    // Tracing a trivial command tests the permission as well as the installation, since strace
    // fails when it may not trace.
    return can_run(QStringLiteral("strace"),
                   {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
}

namespace {

// The fields of /proc/PID/stat after the command name: state first.
QList<QByteArray> stat_fields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or ")", so only the last
    // ")" ends it. "12 (a) b) S 1 12" gives "S", "1", "12".
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : text.mid(end + 2).split(' ');
}

QList<qint64> all_processes()
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // The number check drops entries such as "self" and "sys".
        if (number && pid != QCoreApplication::applicationPid())
            found.append(pid);
    }
    return found;
}

} // namespace

QList<qint64> processes_with(const QString& marker)
{
    QList<qint64> found;
    for (qint64 pid : all_processes()) {
        QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Arguments are separated by NUL bytes in this file. Turning them into spaces lets a
        // marker be found in any argument, or across two of them.
        if (command_line.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(command_line.readAll().replace('\0', ' ')).contains(marker))
            found.append(pid);
    }
    return found;
}

QList<qint64> processes_in_group(qint64 group)
{
    QList<qint64> found;
    for (qint64 pid : all_processes()) {
        const QList<QByteArray> fields = stat_fields(pid);
        // state, ppid, pgrp
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group)
            found.append(pid);
    }
    return found;
}

bool process_gone(qint64 pid)
{
    const QList<QByteArray> fields = stat_fields(pid);
    return fields.isEmpty() || fields[0] == "Z";
}

bool process_has_open(qint64 pid, const QString& path)
{
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
    // The kernel's descriptor links name the resolved path, so links in `path` must be resolved
    // before comparing.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QStringList open =
        QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(open.begin(), open.end(), [&](const QString& descriptor) {
        return QFileInfo(descriptors + u'/' + descriptor).symLinkTarget() == wanted;
    });
}

HeldFolderLock::HeldFolderLock(const QString& folder)
    : m_descriptor(
          ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // Waits without limit while someone else holds the lock. The lock lasts as long as the open
    // descriptor, and O_CLOEXEC keeps programs started meanwhile from inheriting it and holding
    // the lock beyond this object's life.
    if (m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX) != 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

HeldFolderLock::~HeldFolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void write_wrapper_tool(const QString& path, const QString& marker)
{
    // The marker becomes the fraction of the sleep time, which is why it must be digits: 4242
    // gives "sleep 1001.4242" and "sleep 1002.4242", which processes_with() can then find.
    write_bytes(path, QStringLiteral("#!/bin/sh\n/bin/sleep 1001.%1 &\n/bin/sleep 1002.%1\n")
                          .arg(marker)
                          .toLocal8Bit());
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace vrk::testing
