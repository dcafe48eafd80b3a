#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace vrk {

// What the editor keeps between runs (recent projects, the folders last used, the export's
// script names), each key holding a list of texts. The real one is the settings file (see
// qt_settings.h); tests keep theirs in memory.
class Settings {
public:
    virtual ~Settings() = default;

    // The texts kept under `key`; none when nothing is kept there.
    virtual QStringList strings(const QString& key) const = 0;
    // Keeps `values` under `key`; an empty list takes the key away.
    virtual void set_strings(const QString& key, const QStringList& values) = 0;
    // Why the values are not kept beyond this run, or empty while they are.
    virtual QString problem() const { return {}; }
};

// Settings that last as long as the object.
class MemorySettings final : public Settings {
public:
    QStringList strings(const QString& key) const override { return m_values.value(key); }
    void set_strings(const QString& key, const QStringList& values) override;

private:
    QHash<QString, QStringList> m_values;
};

} // namespace vrk
