/*
 * Reads and writes whole files as bytes, and makes writes already done a step of the undo history.
 * The step itself knows no files: it hands the direction to the function it was given, while
 * put_back_bytes() does the swap for one file, comparing what is there first.
 */
#include "file_write_step.h"

#include "files/item_file.h"

#include <QFile>

namespace vrk {

std::optional<QByteArray> whole_file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so the error is asked for separately.
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

Status write_bytes_atomically(const QString& path, const QByteArray& bytes)
{
    return write_file_atomically(path, [&bytes](QIODevice& device) {
        return device.write(bytes) == bytes.size() ? Status::success()
                                                   : Status::failure(device.errorString());
    });
}

Status put_back_bytes(const FileBytesChange& change, bool undo, const QString& writer)
{
    const QByteArray& expected = undo ? change.after : change.before;
    const QByteArray& wanted = undo ? change.before : change.after;
    // A file that cannot be read gives nothing, which equals no byte array, not even an empty one,
    // so it is refused too.
    if (whole_file_bytes(change.path) != expected)
        return Status::failure(
            QStringLiteral("\"%1\" has changed since %2 wrote it: it was left as it is.")
                .arg(printable_for_message(change.path), writer));
    return write_bytes_atomically(change.path, wanted);
}

FileWriteStep::FileWriteStep(const QString& text, std::function<bool(bool undo)> put_back)
    : QUndoCommand(text), m_put_back(std::move(put_back))
{
}

void FileWriteStep::redo()
{
    // The files were written before the step was made.
    if (m_done)
        apply(false);
    m_done = true;
}

void FileWriteStep::apply(bool undo)
{
    if (!m_put_back(undo))
        setObsolete(true);
}

} // namespace vrk
