/*
 * Loads a WAV file whole into memory and parses it into plain fields for tests to compare. One
 * static call walks the chunk list, filling the format and broadcast fields on the way but only
 * noting where the audio lies. Samples are decoded after the walk, so the format chunk may also
 * follow the data. A failure returns the fields filled so far with `error` set, so check `error`
 * first.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessivar::test
{
/** A WAV file as its RIFF chunks tell it, read byte by byte without the framework's reader: the
    format chunk (plain or extensible), the 24-bit samples of the data chunk as integers per
    channel, and the broadcast-wave "bext" chunk when there is one. `error` names the first thing
    that did not fit. A value type. */
struct RiffWave
{
    std::string error;
    int formatTag = 0;       // 1 PCM, 0xFFFE extensible
    bool pcmSubFormat = false;
    int channels = 0, bits = 0, rate = 0;
    size_t frames = 0;
    std::vector<std::vector<int32_t>> samples;

    bool hasBext = false;
    std::string description, originator, originatorRef, originationDate, originationTime, codingHistory;
    uint64_t timeReference = 0;

    static RiffWave read (const juce::File& file)
    {
        RiffWave w;
        juce::MemoryBlock block;
        if (! file.loadFileAsData (block))
            return w.fail ("cannot read " + file.getFullPathName().toStdString());
        const auto* b = static_cast<const unsigned char*> (block.getData());
        const size_t size = block.getSize();
        // Values are put together byte by byte, low byte first, so the host's byte order and
        // alignment do not matter.
        auto u16 = [&] (size_t at) { return (uint32_t) (b[at] | (b[at + 1] << 8)); };
        auto u32 = [&] (size_t at) { return u16 (at) | (u16 (at + 2) << 16); };
        auto text = [&] (size_t at, size_t n) {
            std::string s ((const char*) b + at, n);
            // A field filled to its full width has no terminator; find then gives npos and substr
            // keeps all n characters.
            return s.substr (0, s.find ('\0'));
        };

        if (size < 12 || std::string ((const char*) b, 4) != "RIFF" || std::string ((const char*) b + 8, 4) != "WAVE")
            return w.fail ("not a RIFF WAVE file");
        size_t at = 12, dataAt = 0, dataSize = 0;
        while (at + 8 <= size)
        {
            const std::string id ((const char*) b + at, 4);
            const size_t len = u32 (at + 4), body = at + 8;
            if (body + len > size)
                return w.fail ("chunk " + id + " runs past the end");
            if (id == "fmt ")
            {
                w.formatTag = (int) u16 (body);
                w.channels = (int) u16 (body + 2);
                w.rate = (int) u32 (body + 4);
                w.bits = (int) u16 (body + 14);
                // The extensible form keeps its real format in a 16-byte identifier at offset 24,
                // hence the 40 bytes.
                if (w.formatTag == 0xFFFE && len >= 40)
                {
                    static const unsigned char pcm[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                    w.pcmSubFormat = std::memcmp (b + body + 24, pcm, 16) == 0;
                }
            }
            else if (id == "bext" && len >= 348)
            {
                w.hasBext = true;
                w.description = text (body, 256);
                w.originator = text (body + 256, 32);
                w.originatorRef = text (body + 288, 32);
                w.originationDate = text (body + 320, 10);
                w.originationTime = text (body + 330, 8);
                w.timeReference = (uint64_t) u32 (body + 338) | ((uint64_t) u32 (body + 342) << 32);
                w.codingHistory = len > 602 ? text (body + 602, len - 602) : std::string();
            }
            else if (id == "data")
            {
                dataAt = body;
                dataSize = len;
            }
            // Chunks start at even offsets and the pad byte is not counted in len: a length of 5
            // advances by 6.
            at = body + len + (len & 1);
        }
        if (w.channels <= 0 || w.bits != 24)
            return w.fail ("not 24-bit PCM with channels");
        // Zero can mean "none found", since the first chunk body starts at 20.
        if (dataAt == 0)
            return w.fail ("no data chunk");
        // Division drops an incomplete last frame: 20 bytes of stereo give 3 frames of 6 bytes.
        w.frames = dataSize / (size_t) (3 * w.channels);
        w.samples.assign ((size_t) w.channels, std::vector<int32_t> (w.frames));
        for (size_t i = 0; i < w.frames; ++i)
            for (int c = 0; c < w.channels; ++c)
            {
                const size_t p = dataAt + (i * (size_t) w.channels + (size_t) c) * 3;
                // The sample goes into the top three bytes so that the shift back down extends its
                // sign: FF FF FF becomes 0xFFFFFF00, then -1.
                w.samples[(size_t) c][i] = (int32_t) ((uint32_t) b[p] << 8 | (uint32_t) b[p + 1] << 16 | (uint32_t) b[p + 2] << 24) >> 8;
            }
        return w;
    }

    // read() checks the bit depth but not the format tag, so a test that needs PCM must ask here.
    bool isPcm() const { return formatTag == 1 || (formatTag == 0xFFFE && pcmSubFormat); }

private:
    RiffWave& fail (std::string why)
    {
        error = std::move (why);
        return *this;
    }
};
} // namespace tessivar::test
