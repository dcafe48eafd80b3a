#include "background_sync.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace vrk {

namespace {
// Small enough that the last sync waits for little, large enough that a disk is not told to
// flush after every few writes. A sync takes a couple of milliseconds whatever it carries, and
// one that takes longer covers all that was written meanwhile: while the file grows faster than
// the disk takes it, the syncs follow one another.
constexpr qint64 sync_step = qint64(512) * 1024;
} // namespace

std::unique_ptr<BackgroundSync> BackgroundSync::start(int descriptor)
{
    std::unique_ptr<BackgroundSync> sync(new BackgroundSync(descriptor));
    try {
        sync->m_thread = std::thread([raw = sync.get()] { raw->run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return sync;
}

BackgroundSync::~BackgroundSync()
{
    finish();
}

void BackgroundSync::wrote(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    m_unsynced += bytes;
    if (m_unsynced >= sync_step)
        m_more.notify_one();
}

int BackgroundSync::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_more.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    return m_error;
}

void BackgroundSync::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_more.wait(lock, [this] { return m_stopped || m_unsynced >= sync_step; });
        if (m_stopped)
            return;
        m_unsynced = 0;
        lock.unlock();
        const int error = ::fdatasync(m_descriptor) == 0 ? 0 : errno;
        lock.lock();
        if (error != 0 && m_error == 0)
            m_error = error;
    }
}

} // namespace vrk
