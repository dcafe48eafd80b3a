#include "test_files.h"

#include <QFile>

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
    lines.removeLast(); // after the last line end
    for (QByteArray& line : lines)
        line.chop(1); // CR
    return lines;
}

QByteArray first_lines(const QByteArray& bytes, int count)
{
    qsizetype end = 0;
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

} // namespace vrk::testing
