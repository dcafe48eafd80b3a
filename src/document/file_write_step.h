#pragma once

#include "files/result.h"

#include <QByteArray>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <optional>

namespace vrk {

// A file the editor wrote outside the pilot editor: the whole of it before and after.
struct FileBytesChange {
    QString path;
    QByteArray before;
    QByteArray after;
};

// The whole file at `path`; nothing when it cannot be read.
std::optional<QByteArray> whole_file_bytes(const QString& path);

// Writes `bytes` as the whole file at `path`, through the atomic replacement.
Status write_bytes_atomically(const QString& path, const QByteArray& bytes);

// Puts `change.before` (undo) or `change.after` (redo) back into its file, only while the file
// still holds the other bytes: another program's version is never written over. On failure,
// why, in a sentence naming the file; `writer` says who wrote it ("the pilots table").
Status put_back_bytes(const FileBytesChange& change, bool undo, const QString& writer);

// An undo step for file writes already made when it is pushed, so its first redo does nothing.
// `put_back(undo)` puts the files back and says whether it could; when it could not, the step
// leaves the history, so that no redo writes over what another program left.
class FileWriteStep : public QUndoCommand {
public:
    FileWriteStep(const QString& text, std::function<bool(bool undo)> put_back);
    void undo() override { apply(true); }
    void redo() override;

private:
    void apply(bool undo);

    std::function<bool(bool undo)> m_put_back;
    bool m_done = false;
};

} // namespace vrk
