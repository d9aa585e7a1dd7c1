#pragma once
// How every cache of prepared layers keeps within its bounds: the newest entry first, the
// least recently used dropped while there are more than `capacity` or their `bytes` add up
// to more than `byteBudget`. The newest always stays, however large: it is in use.

#include <cstddef>
#include <list>

namespace bildsiegel {

template <class Entry>
void DropBeyondBudget(std::list<Entry>& entries, std::size_t capacity, std::size_t byteBudget) {
    std::size_t bytes = 0;
    for (const Entry& entry : entries)
        bytes += entry.bytes;
    while (entries.size() > 1 && (entries.size() > capacity || bytes > byteBudget)) {
        bytes -= entries.back().bytes;
        entries.pop_back();
    }
}

}  // namespace bildsiegel
