/*
 * Keeps the in-memory hash free of empty lists: setting one erases its key.
 */
#include "settings.h"

namespace vrk {

void MemorySettings::set_strings(const QString& key, const QStringList& values)
{
    if (values.isEmpty())
        m_values.remove(key);
    else
        m_values.insert(key, values);
}

} // namespace vrk
