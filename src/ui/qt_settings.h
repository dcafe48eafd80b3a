#pragma once

#include "settings.h"

#include <memory>

class QSettings;

namespace vrk {

// The file the editor keeps its settings in: vrk-editor/vrk-editor.conf in the desktop's
// standard place for settings ($XDG_CONFIG_HOME, by default ~/.config).
QString settings_file_name();

// The settings file, through QSettings. A file that cannot be read, or that holds what QSettings
// cannot take, is left as it is and the run keeps its settings in memory; a file that cannot be
// written keeps them for this run too. Either is said once on standard error.
class QtSettings final : public Settings {
public:
    QtSettings();
    ~QtSettings() override;

    QStringList strings(const QString& key) const override;
    void set_strings(const QString& key, const QStringList& values) override;
    QString problem() const override { return m_problem; }

    QString file_name() const { return m_file_name; }

private:
    void note_problem(const QString& problem);

    QString m_file_name;
    QString m_problem;
    std::unique_ptr<QSettings> m_file; // null while the file cannot be used
    MemorySettings m_memory;
};

} // namespace vrk
