#pragma once

#include "export/tournament_check.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <functional>

namespace vrk {

// Reads the name and robot of listed pilot files beside the user-interface thread, about a
// thousand at a time, and hands each batch to `show` on that thread: a list of thousands stays
// usable while its names arrive.
class PilotNameReader : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QHash<QString, PilotSummary>&)>;
    PilotNameReader(Show show, QObject* parent);
    // Waits for the batch being read; the rest is dropped.
    ~PilotNameReader() override;

    // Reads these files (again), after those already asked for.
    void request(const QStringList& paths);
    bool is_reading() const { return m_reading; }

Q_SIGNALS:
    // Every file asked for has been read and shown.
    void idle();

private:
    void start_next();

    Show m_show;
    QStringList m_pending;
    // From a request until its last batch is shown.
    bool m_reading = false;
    QSet<QString> m_pending_set;
    QThreadPool m_pool;
    QFutureWatcher<QHash<QString, PilotSummary>> m_watcher;
};

} // namespace vrk
