#pragma once

#include <span>

namespace vrk {

// Lets a short-lived process of its own hold `descriptors` and end at once, so that the last of
// them is closed there: closing a large file that is no longer linked frees its blocks, which on
// a file system that tells the disk of every freed block waits for the disk, and a program about
// to end need not wait for that. True when that process holds them; this program's own
// descriptors may then be closed at no cost. The process is not waited for: for a program that
// ends soon after, whose ending hands it to the system.
bool release_in_process_of_its_own(std::span<const int> descriptors);

} // namespace vrk
