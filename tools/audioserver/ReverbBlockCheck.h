#pragma once

#include <string>

namespace audioserver
{
/** Checks MIDI_CMD data as one of the reverb unit's program blocks: 77 bytes (system) or 157
    (preset), F0 first, F7 last, every byte between below 0x80, and the four CRC nibbles before the
    F7 equal to the CRC-16/ARC of the bytes from offset 8 up to them. Returns "system", "preset"
    or "bad". A pure function, safe on any thread. */
std::string classifyReverbBlock (const std::string& data);
} // namespace audioserver
