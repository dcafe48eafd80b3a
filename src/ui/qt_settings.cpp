#include "qt_settings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vrk {

QString settings_file_name()
{
    // Named here rather than by QSettings' organisation and application names, so that the
    // place is the same whichever program asks, and follows QStandardPaths' test mode.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("vrk-editor/vrk-editor.conf"));
}

QtSettings::QtSettings() : m_file_name(settings_file_name())
{
    // QSettings would wait for ever on a named pipe, and read a device to its end.
    const QFileInfo file(m_file_name);
    if (file.exists() && !file.isFile()) {
        note_problem(QStringLiteral("\"%1\" is not an ordinary file").arg(m_file_name));
        return;
    }
    m_file = std::make_unique<QSettings>(m_file_name, QSettings::IniFormat);
    // Read now: QSettings would otherwise replace a file it cannot understand with the first
    // value written.
    m_file->allKeys();
    switch (m_file->status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        note_problem(QStringLiteral("\"%1\" cannot be read").arg(m_file_name));
        break;
    case QSettings::FormatError:
        note_problem(QStringLiteral("\"%1\" is not a settings file").arg(m_file_name));
        break;
    }
    m_file.reset();
}

QtSettings::~QtSettings() = default;

QStringList QtSettings::strings(const QString& key) const
{
    if (!m_file)
        return m_memory.strings(key);
    // Another editor may have written the file meanwhile.
    m_file->sync();
    return m_file->value(key).toStringList();
}

void QtSettings::set_strings(const QString& key, const QStringList& values)
{
    if (!m_file) {
        m_memory.set_strings(key, values);
        return;
    }
    if (values.isEmpty())
        m_file->remove(key);
    else
        m_file->setValue(key, values);
    // QSettings keeps what it could not write and tries again with the next change.
    m_file->sync();
    if (m_file->status() != QSettings::NoError)
        note_problem(QStringLiteral("\"%1\" cannot be written").arg(m_file_name));
}

void QtSettings::note_problem(const QString& problem)
{
    if (!m_problem.isEmpty())
        return;
    m_problem = problem;
    qWarning().noquote()
        << QStringLiteral("vrk-editor: the settings are not kept: %1").arg(problem);
}

} // namespace vrk
