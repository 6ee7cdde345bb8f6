#pragma once

#include "codec/SampleConverters.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessivar::test
{
/** Wave files made by the tests, with the 24-bit values an upload of them must carry.

    makeWav() writes through the framework's writer (8, 16 and 24-bit integer, 32-bit float);
    RawWav writes the file byte by byte, for what the framework does not write (32-bit integer
    samples, other encodings, malformed headers). */
struct WavFixture
{
    juce::File file;
    std::vector<std::vector<int32_t>> expected24; // per channel
};

/** Random samples in the file's own format through the framework's writer. bits 32 = float. */
inline WavFixture makeWav (const juce::File& file, int channels, double rate, int bits, int frames, unsigned seed = 1)
{
    WavFixture out { file, std::vector<std::vector<int32_t>> ((size_t) channels, std::vector<int32_t> ((size_t) frames)) };
    std::mt19937 rng (seed);
    std::vector<std::vector<float>> floats ((size_t) channels, std::vector<float> ((size_t) frames));
    std::vector<std::vector<int>> ints ((size_t) channels, std::vector<int> ((size_t) frames));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            if (bits == 32)
            {
                const float x = std::uniform_real_distribution<float> (-0.99f, 0.99f) (rng);
                floats[(size_t) c][(size_t) i] = x;
                FloatToInt24SignExt32 (&x, 1, reinterpret_cast<unsigned char*> (&out.expected24[(size_t) c][(size_t) i]));
            }
            else
            {
                const int top = 1 << (bits - 1);
                const int k = std::uniform_int_distribution<int> (-top, top - 1) (rng);
                ints[(size_t) c][(size_t) i] = (int) ((uint32_t) k << (32 - bits)); // left-justified, as the writer wants
                out.expected24[(size_t) c][(size_t) i] = (int32_t) ((uint32_t) k << (24 - bits));
            }
        }

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it
    if (frames == 0)
        return out; // the header alone, written as the writer goes
    if (bits == 32)
    {
        std::vector<const float*> p;
        for (auto& c : floats)
            p.push_back (c.data());
        writer->writeFromFloatArrays (p.data(), channels, frames);
    }
    else
    {
        std::vector<const int*> p;
        for (auto& c : ints)
            p.push_back (c.data());
        p.push_back (nullptr);
        writer->write (p.data(), frames);
    }
    return out;
}

/** A wave file written byte by byte: a fmt chunk of the given fields and a data chunk. */
struct RawWav
{
    int format = 1; // 1 PCM, 3 float, 2 ADPCM, 7 mu-law
    int channels = 1;
    uint32_t rate = 48000;
    int bits = 16;
    std::vector<unsigned char> data;
    int64_t claimedDataBytes = -1; // the data chunk's size field; -1: the data's own size
    std::string riff = "RIFF";

    bool write (const juce::File& file) const
    {
        std::vector<unsigned char> b;
        auto u16 = [&] (uint32_t v) { b.push_back ((unsigned char) v); b.push_back ((unsigned char) (v >> 8)); };
        auto u32 = [&] (uint32_t v) { u16 (v & 0xffff); u16 (v >> 16); };
        auto tag = [&] (const std::string& t) { b.insert (b.end(), t.begin(), t.end()); };
        const uint32_t blockAlign = (uint32_t) (channels * bits / 8);
        tag (riff);
        u32 (0); // filled below
        tag ("WAVEfmt ");
        u32 (16);
        u16 ((uint32_t) format);
        u16 ((uint32_t) channels);
        u32 (rate);
        u32 (rate * blockAlign);
        u16 (blockAlign);
        u16 ((uint32_t) bits);
        tag ("data");
        u32 (claimedDataBytes >= 0 ? (uint32_t) claimedDataBytes : (uint32_t) data.size());
        b.insert (b.end(), data.begin(), data.end());
        const auto riffSize = (uint32_t) (b.size() - 8);
        for (int i = 0; i < 4; ++i)
            b[(size_t) (4 + i)] = (unsigned char) (riffSize >> (8 * i));
        file.deleteFile();
        return file.replaceWithData (b.data(), b.size());
    }
};

/** 32-bit integer PCM samples (written byte by byte: the framework writes 32 bits only as float),
    each a 24-bit value with low bits well below half a 24-bit step, so that it quantises to that
    value whatever the reader's float precision. */
inline WavFixture makeInt32Wav (const juce::File& file, int channels, int frames, unsigned seed = 3)
{
    WavFixture out { file, std::vector<std::vector<int32_t>> ((size_t) channels, std::vector<int32_t> ((size_t) frames)) };
    RawWav raw;
    raw.channels = channels;
    raw.bits = 32;
    std::mt19937 rng (seed);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const int k = std::uniform_int_distribution<int> (-8388000, 8388000) (rng);
            const int r = std::uniform_int_distribution<int> (-63, 63) (rng);
            const auto v = (uint32_t) ((int64_t) k * 256 + r);
            out.expected24[(size_t) c][(size_t) i] = k;
            for (int byte = 0; byte < 4; ++byte)
                raw.data.push_back ((unsigned char) (v >> (8 * byte)));
        }
    if (! raw.write (file))
        return {};
    return out;
}

} // namespace tessivar::test
