#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vrk {

// Syncs a file that is still being written, on a thread of its own, each time about half a
// megabyte more has been written. A disk behind a cache (a virtual machine's, a drive's own)
// does most of its work when it is told to flush: done now and then while the file grows, that
// work overlaps the writing, and the sync that ends the file has only the last part left to
// wait for.
// A file's safety still rests on that last sync; these only take work from it.
class BackgroundSync {
public:
    // Null when no thread can be started: the file is then synced at its end alone.
    static std::unique_ptr<BackgroundSync> start(int descriptor);
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // `bytes` more were written to the file.
    void wrote(qint64 bytes);
    // Waits for a sync under way and stops. The error the first failed sync met, or 0: the
    // system tells a write that failed on its way to the disk to one sync of the file only, so
    // it must not be lost here.
    int finish();

private:
    explicit BackgroundSync(int descriptor) : m_descriptor(descriptor) {}
    void run();

    const int m_descriptor;
    std::mutex m_mutex;
    std::condition_variable m_more;
    qint64 m_unsynced = 0;
    bool m_stopped = false;
    int m_error = 0;
    std::thread m_thread;
};

} // namespace vrk
