#include "file_release.h"

#include <spawn.h>

namespace vrk {

bool release_in_process_of_its_own(std::span<const int> descriptors)
{
    // A program that does nothing and ends, from the system's own, with nothing of ours but
    // the descriptors: no environment, no standard streams (a pipe that another program reads
    // to its end is not held open by it).
    static constexpr char program[] = "/bin/true";
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool planned = true;
    for (int stream = 0; stream <= 2; ++stream)
        planned = planned && posix_spawn_file_actions_addclose(&actions, stream) == 0;
    // Onto itself: that clears its close-on-start mark, and the descriptor stays open in the
    // program.
    for (const int descriptor : descriptors)
        planned = planned && descriptor > 2 &&
                  posix_spawn_file_actions_adddup2(&actions, descriptor, descriptor) == 0;
    pid_t process = 0;
    char name[] = "true";
    char* arguments[] = {name, nullptr};
    char* environment[] = {nullptr};
    // The process has its copies once this returns: it has started the program by then.
    const bool started =
        planned && ::posix_spawn(&process, program, &actions, nullptr, arguments, environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

} // namespace vrk
