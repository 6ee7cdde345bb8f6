#pragma once

#include <algorithm>
#include <cstddef>

/** Touches every place of a freshly made single-producer single-consumer ring once (a push of
    its whole capacity, then a pop of it), so that the pages behind it are mapped by the thread
    that makes the ring and never fault on the audio thread. Call before the ring is shared;
    leaves it empty. */
template <typename Ring>
void touchRingMemory (Ring& ring)
{
    using Value = typename Ring::value_type;
    static const Value zeros[4096] = {};
    while (ring.write_available() > 0)
        ring.push (zeros, std::min (ring.write_available(), (size_t) 4096));
    Value sink[4096];
    while (ring.pop (sink, 4096) > 0)
    {
    }
}
