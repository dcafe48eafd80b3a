#pragma once

#include <QByteArray>
#include <QDir>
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

// Writes `dir`/`name`.plr, a pilot with nothing but its name, and gives its path.
QString make_named_pilot(const QDir& dir, const QString& name);

// Makes `folder` one in which no file can be made or removed while the files in it can still
// be written, for as long as it lives, root included (root ignores permissions): as root
// `chattr +i`, otherwise no write permission for the folder. Where that cannot be done here,
// made() is false and reason() says why.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool made() const { return m_reason.isEmpty(); }
    const QString& reason() const { return m_reason; }

private:
    QString m_folder;
    QString m_reason;
    bool m_immutable = false;
};

} // namespace vrk::testing
