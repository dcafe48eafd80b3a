#pragma once

#include "settings.h"

#include <QByteArray>
#include <QHash>

#include <optional>

namespace vrk {

// The file the editor keeps its settings in: vrk-editor/vrk-editor.conf in the desktop's
// standard place for settings ($XDG_CONFIG_HOME, by default ~/.config).
QString settings_file_name();

// The settings file, in QSettings' INI format. Every read opens it afresh (another editor may
// have written it), without waiting on a pipe, and only an ordinary file of at most 1 MB is
// read; a write merges what is on disk with the change and replaces the file atomically. A file
// that cannot be read, or is no such file, or holds what QSettings cannot take, is left as it
// is, said once on standard error, and the run goes on with what it holds in memory; a file
// that cannot be written keeps the values for this run too.
class QtSettings final : public Settings {
public:
    QtSettings();

    QStringList strings(const QString& key) const override;
    void set_strings(const QString& key, const QStringList& values) override;
    QString problem() const override { return m_problem; }

    QString file_name() const { return m_file_name; }

    // The largest settings file that is read.
    static constexpr qint64 largest_file = qint64{1024} * 1024;

private:
    using Values = QHash<QString, QStringList>;

    // What the file holds now; nothing when it cannot be used (said once).
    std::optional<Values> read_file() const;
    // Takes in what the file holds, with this run's changes that are not on disk yet; false when
    // the file cannot be used.
    bool refresh() const;
    void note_problem(const QString& problem) const;

    QString m_file_name;
    mutable QString m_problem;
    mutable Values m_values;
    // Changes not on disk yet, an empty list for a key taken away.
    Values m_unsaved;
};

} // namespace vrk
