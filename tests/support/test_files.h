#pragma once

#include <QByteArray>
#include <QString>

namespace vrk::testing {

QByteArray read_bytes(const QString& path);
void write_bytes(const QString& path, const QByteArray& bytes);
// Lines joined with CR LF, each line ended by one.
QByteArray crlf_lines(const QList<QByteArray>& lines);

} // namespace vrk::testing
