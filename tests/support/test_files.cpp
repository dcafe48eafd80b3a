/*
 * Reads and writes the small files that tests work on, edits CR LF text by line, and takes away
 * the right to create files in a folder for a while. The byte helpers report no error: a file that
 * cannot be opened reads as empty, and a write to it is dropped. The folder guard changes the
 * folder on construction and changes it back on destruction, so it must go before the folder is
 * deleted.
 */
#include "test_files.h"

#include "files/pilot_record.h"

#include <QFile>
#include <QFileDevice>
#include <QProcess>

#include <unistd.h>

namespace vrk::testing {

QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString make_named_pilot(const QDir& dir, const QString& name)
{
    PilotRecord pilot;
    pilot.name = name;
    const QString path = dir.filePath(name + QStringLiteral(".plr"));
    if (!write_pilot_file(path, pilot))
        qFatal("cannot write a pilot");
    return path;
}

QByteArray crlf_lines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

QList<QByteArray> split_crlf_lines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // Text of the lines "a" and "b" splits at LF into "a" CR, "b" CR and an empty piece, which
    // goes here.
    lines.removeLast(); // after the last line end
    for (QByteArray& line : lines)
        line.chop(1); // CR
    return lines;
}

QByteArray first_lines(const QByteArray& bytes, int count)
{
    qsizetype end = 0;
    // Each round steps past one LF: with the lines "a" and "bc" the end goes 0, 3, 7. There must
    // be at least `count` LFs, since a failed search gives -1 and sends the end back to 0.
    for (int line = 0; line < count; ++line)
        end = bytes.indexOf('\n', end) + 1;
    return bytes.left(end);
}

QByteArray with_line(const QByteArray& bytes, int line, const QByteArray& content)
{
    QList<QByteArray> lines = split_crlf_lines(bytes);
    lines[line - 1] = content;
    return crlf_lines(lines);
}

UnwritableFolder::UnwritableFolder(const QString& folder) : m_folder(folder)
{
    if (::geteuid() != 0) {
        if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
            m_reason = QStringLiteral("the folder's permissions cannot be changed");
        return;
    }
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), folder});
    if (!chattr.waitForFinished(10000) || chattr.exitStatus() != QProcess::NormalExit ||
        chattr.exitCode() != 0) {
        m_reason = QStringLiteral("running as root, and chattr +i does not work here: %1")
                       .arg(QString::fromLocal8Bit(chattr.readAllStandardError()).trimmed());
        return;
    }
    // Set before the probe, so that the destructor clears the flag even when the probe shows that
    // it has no effect.
    m_immutable = true;
    // Root may still make files where the file system ignores the flag.
    QFile probe(folder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        m_reason = QStringLiteral("a file can still be made in an immutable folder here");
    }
}

UnwritableFolder::~UnwritableFolder()
{
    if (m_immutable) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    } else if (::geteuid() != 0) {
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    }
}

} // namespace vrk::testing
