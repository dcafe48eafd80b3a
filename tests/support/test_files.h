#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vrk::testing {

QByteArray read_bytes(const QString& path);
void write_bytes(const QString& path, const QByteArray& bytes);
// Lines joined with CR LF, each line ended by one.
QByteArray crlf_lines(const QList<QByteArray>& lines);
// The lines of CR LF text without their line ends; what follows the last LF is dropped.
QList<QByteArray> split_crlf_lines(const QByteArray& bytes);
// The first `count` lines of `bytes`, line ends included.
QByteArray first_lines(const QByteArray& bytes, int count);
// CR LF text in which line `line` (counted from 1) holds `content` instead.
QByteArray with_line(const QByteArray& bytes, int line, const QByteArray& content);

} // namespace vrk::testing
