/*
 * Collects a client's uploaded audio and writes finished uploads as WAV files. Commands and audio
 * both work on current: audio decodes into it, command 2 moves it to held, and command 0 discards
 * both. Either of them may open an upload through begin, because audio can arrive ahead of its
 * command 1. dropTail decides whether arriving audio still belongs to an abandoned upload.
 */
#include "OfflineUploads.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace audioserver
{
namespace
{
// WAV fields are little-endian; splitting off the bytes by hand gives that order on any host.
void put16 (std::ofstream& out, uint32_t v)
{
    const char b[2] = { (char) (v & 0xff), (char) ((v >> 8) & 0xff) };
    out.write (b, 2);
}

void put32 (std::ofstream& out, uint32_t v)
{
    const char b[4] = { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff), (char) ((v >> 24) & 0xff) };
    out.write (b, 4);
}

} // namespace

bool writeWav24 (const std::string& path, int rate, const std::vector<std::vector<float>>& channels)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    if (! out)
        return false;
    size_t frames = 0;
    for (const auto& c : channels)
        frames = std::max (frames, c.size());
    const auto numChannels = (uint32_t) channels.size();
    const uint32_t dataBytes = (uint32_t) (frames * numChannels * 3);
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 36 for the rest of the 44-byte header.
    // Two channels of 100 frames make 600 data bytes and a size of 636.
    put32 (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put32 (out, 16);
    put16 (out, 1);
    put16 (out, numChannels);
    put32 (out, (uint32_t) rate);
    put32 (out, (uint32_t) rate * numChannels * 3);
    put16 (out, numChannels * 3);
    put16 (out, 24);
    out.write ("data", 4);
    put32 (out, dataBytes);
    for (size_t i = 0; i < frames; ++i)
        for (const auto& c : channels)
        {
            const double x = i < c.size() ? (double) c[i] : 0.0;
            // Clipping comes before rounding, so the value fits 24 bits: 1.0 becomes 8388607. The
            // low three bytes are then its two's complement form.
            const auto v = (int32_t) std::lround (std::max (-8388608.0, std::min (8388607.0, x * 8388608.0)));
            const char b[3] = { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) ((v >> 16) & 0xff) };
            out.write (b, 3);
        }
    return (bool) out;
}

OfflineUploads::OfflineUploads (int clientNumber, std::string wavFolder) : client (clientNumber), folder (std::move (wavFolder))
{
}

// Replaces any unfinished upload and numbers the new one from 1 up. The reference points into
// current and is valid only until that is reset or replaced.
OfflineUploads::Upload& OfflineUploads::begin()
{
    current.emplace();
    current->number = ++uploads;
    return *current;
}

// Counts decoded samples per channel, not packets.
std::vector<int> OfflineUploads::frames (const Upload& upload)
{
    std::vector<int> out;
    for (const auto& c : upload.samples)
        out.push_back ((int) c.size());
    return out;
}

bool OfflineUploads::command (const ClientAudio::msg_offline& offline, int64_t msSinceStart, JsonLine& line)
{
    line.add ("t_ms", msSinceStart);
    switch (offline.cmd())
    {
        case ClientAudio::msg_offline::OFFLINE_UPLOAD:
        {
            // Audio that overtook this command belongs to it. A new upload also ends the tail of
            // one abandoned before its 2 was sent (a client that stops an upload need not end it).
            held.reset();
            dropTail = false;
            // Rate 0 marks an upload opened by early audio, whose decoders and samples are kept. A
            // current upload that already has its rate never got its 2 and is replaced.
            auto& upload = current && current->rate == 0 ? *current : begin();
            upload.rate = offline.capture_rate();
            line.add ("upload", upload.number).addInts ("frames", frames (upload));
            return false;
        }
        case ClientAudio::msg_offline::OFFLINE_UPLOAD_END:
            // This 2 closes the abandoned upload, so it gets no answer; audio after it counts as
            // new again.
            if (dropTail)
            {
                dropTail = false;
                line.add ("ended", "abandoned");
                return false;
            }
            if (! current)
            {
                line.add ("ended", "no upload");
                return false;
            }
            finish (*current, line);
            held = std::move (current);
            // A moved-from optional still holds a value, so without this reset the next audio
            // would go into the finished upload.
            current.reset();
            return true;
        case ClientAudio::msg_offline::OFFLINE_STOP:
            held.reset();
            if (current)
            {
                line.add ("upload", current->number).addInts ("frames", frames (*current)).add ("abandoned", true);
                current.reset();
                // Set only when an upload was really cut off; otherwise a stray 0 would make the
                // next upload's early audio disappear.
                dropTail = true;
            }
            return false;
        default:
            return false;
    }
}

void OfflineUploads::audio (const ClientAudio::msg_offline_audio& audio, JsonLine& line)
{
    // Checked before begin can run, or late packets of the abandoned upload would open a new one.
    if (dropTail)
    {
        line.add ("dropped", "abandoned upload");
        return;
    }
    const int channel = audio.channel();
    // The limit keeps one message from creating more than 64 decoders.
    if (channel < 0 || channel > 63)
    {
        line.add ("dropped", "channel");
        return;
    }
    auto& upload = current ? *current : begin();
    // decoders and samples grow together and share their index. If channel 2 comes first, channels
    // 0 and 1 are made as well and stay empty until they get audio.
    while ((int) upload.decoders.size() <= channel)
    {
        upload.decoders.push_back (std::make_unique<FlacPacketDecoder>());
        upload.samples.emplace_back();
    }
    const auto before = upload.samples[(size_t) channel].size();
    const bool ok = upload.decoders[(size_t) channel]->decode (audio.data(), upload.samples[(size_t) channel]);
    line.add ("upload", upload.number).add ("decoded", (int) (upload.samples[(size_t) channel].size() - before));
    if (! ok)
        line.add ("error", "bad packet");
}

void OfflineUploads::finish (Upload& upload, JsonLine& line)
{
    line.add ("upload", upload.number).addInts ("frames", frames (upload));
    if (folder.empty())
        return;
    const auto path = folder + "/upload-" + std::to_string (client) + "-" + std::to_string (upload.number) + ".wav";
    line.add ("wav", path);
    // The rate is still 0 when audio and a 2 came without a 1; 48000 then stands in.
    if (! writeWav24 (path, upload.rate > 0 ? upload.rate : 48000, upload.samples))
        line.add ("error", "wav not written");
}
} // namespace audioserver

namespace audioserver
{
bool OfflineUploads::getHeld (std::vector<std::vector<float>>& samples, int& rate) const
{
    if (! held)
        return false;
    // Copies, so the caller's samples outlive a later 0 or 1 that clears held. When nothing is
    // held, both arguments stay untouched.
    samples = held->samples;
    rate = held->rate > 0 ? held->rate : 48000;
    return true;
}
} // namespace audioserver
