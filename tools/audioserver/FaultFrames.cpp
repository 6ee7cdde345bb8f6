/*
 * Builds the byte strings that a fault puts into the stream to the client. build() turns a kind
 * into raw bytes, bare headers or framed protobuf messages, aimed at units of the fixture;
 * badAudio() and loudTone() run synthetic signals through real encoders, or make up packet bytes,
 * and wrap them as AUDIO messages. Nothing is written to a socket here: the caller gets the
 * strings and must keep their order. No state is kept between calls, and the random bytes come
 * from seeds fixed in the code.
 */
#include "FaultFrames.h"

#include "FlacPacketEncoder.h"
#include "OpusPacketEncoder.h"
#include "Fixture.h"
#include "FrameSocket.h"
#include "PacketEncoder.h"
#include "ServerMessages.h"
#include "ClientAudioMsgs.h"

#include <cmath>
#include <limits>
#include <random>

namespace audioserver
{
namespace
{
using Msg = ClientAudio::msg_base;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::string frameOf (const Msg& m)
{
    return FrameSocket::makeFrame (m.SerializeAsString());
}

// The output of std::mt19937 is laid down by the C++ standard, so one seed gives the same bytes on
// each platform.
std::string randomBytes (size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::string bytes (count, '\0');
    for (auto& b : bytes)
        b = (char) (random() & 0xff);
    return bytes;
}

/** The first unit with indicators: the one the indicator faults aim at. */
const Fixture::Unit& meteredUnit (const Fixture& fixture)
{
    // Falls back to the first unit when none has indicators, so the fixture must hold at least one
    // unit.
    for (const auto& u : fixture.getUnits())
        if (u.numIndicators > 0)
            return u;
    return fixture.getUnits().front();
}

// Makes two frames per value, an indicator and a slot meter, and moves on one slot each time. For
// inf and -inf that is four frames: slot 0 gets the levels inf and -inf, slot 1 gets -inf and inf.
std::vector<std::string> meterFrames (const Fixture& fixture, std::initializer_list<double> values)
{
    const auto& unit = meteredUnit (fixture);
    std::vector<std::string> frames;
    int slot = 0;
    for (double v : values)
    {
        frames.push_back (frameOf (ServerMessages::indicator (unit.equipId, 0, v)));
        frames.push_back (frameOf (ServerMessages::slotMeter (slot++, (float) v, (float) -v, true, false)));
    }
    return frames;
}
} // namespace

std::vector<std::string> FaultFrames::build (FaultSpec::Kind kind, const Fixture& fixture)
{
    using Kind = FaultSpec::Kind;
    const auto& unit = meteredUnit (fixture);

    switch (kind)
    {
        case Kind::garbage:
            // Sent without makeFrame(), so the reader meets these bytes where it expects a header.
            return { randomBytes (64, 1234) };

        case Kind::hugeLength:
            return { FrameSocket::makeHeader (FrameSocket::headerWord, 0x7FFFFFF0u) };

        case Kind::negativeLength:
            // Read as a signed 32-bit number, this length is -2147483648; read as unsigned, it is
            // 2147483648.
            return { FrameSocket::makeHeader (FrameSocket::headerWord, 0x80000000u) };

        case Kind::badProtobuf:
            // Field 1 as a varint that never ends, then a length running past the end.
            return { FrameSocket::makeFrame (std::string ("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x12\x7f", 13)) };

        case Kind::unhandledType:
        {
            Msg m;
            m.set_msg_type (Msg::AUDIO_CMD);
            m.mutable_audio_cmd()->set_cmd (ClientAudio::msg_audio_cmd::AUDIO_STOP);
            return { frameOf (m) };
        }

        case Kind::unknownType:
        {
            Msg m;
            m.set_msg_type ((Msg::msg_type_e) 30);
            return { frameOf (m) };
        }

        case Kind::invalidUtf8:
        {
            // The text is written as valid placeholder bytes and patched afterwards, so the
            // serialiser never sees (or complains about) the invalid string.
            const std::string placeholder = "ABCD";
            auto payload = ServerMessages::indicator (unit.equipId, 0, 1.99, placeholder).SerializeAsString();
            // The patch is four bytes for four, so the length prefixes already serialised around
            // the text still hold. A patch of another size would break the message itself instead
            // of only its text.
            payload.replace (payload.find (placeholder), placeholder.size(), std::string ("\xc3\x28\xff\xfe", 4));
            return { FrameSocket::makeFrame (payload) };
        }

        case Kind::corruptAudio:
            return { frameOf (ServerMessages::audio (0, randomBytes (200, 99))) };

        case Kind::badChannel:
        {
            // The three packets share one payload, so only the channel number differs between
            // them.
            const auto data = randomBytes (32, 7);
            return { frameOf (ServerMessages::audio (-1, data)), frameOf (ServerMessages::audio (2, data)),
                     frameOf (ServerMessages::audio (64, data)) };
        }

        case Kind::badUnit:
        {
            std::vector<std::string> frames;
            Msg status;
            status.set_msg_type (Msg::STATUS_RSP);
            // Each id gets an indicator frame of its own, while the status entries gather in one
            // message that follows them. With the CONFIGURE at the end, that makes four frames.
            for (int id : { 4242, -1 })
            {
                frames.push_back (frameOf (ServerMessages::indicator (id, 0, 0.5)));
                auto* s = status.mutable_status_rsp()->add_status();
                s->set_equip_id (id);
                s->set_state (ClientAudio::equip_status::STATE_RESERVED);
                s->set_in_use (ClientAudio::equip_status::USE_IN_RACK);
            }
            frames.push_back (frameOf (status));
            Msg configure;
            configure.set_msg_type (Msg::CONFIGURE);
            for (int id : { 4242, -1 })
            {
                auto* r = configure.mutable_configure()->add_rows();
                r->set_left_id (id);
                r->set_right_id (id);
            }
            frames.push_back (frameOf (configure));
            return frames;
        }

        case Kind::badIndicator:
        {
            std::vector<std::string> frames;
            // The middle index is the first one past the end: a unit with 3 indicators has 0 to 2,
            // so 3 is sent. Each index goes out without and with a text, which gives six frames
            // before the three slot meters.
            for (int index : { -1, unit.numIndicators, 1000 })
            {
                frames.push_back (frameOf (ServerMessages::indicator (unit.equipId, index, 0.5)));
                frames.push_back (frameOf (ServerMessages::indicator (unit.equipId, index, 1.99, "out of range")));
            }
            for (int slot : { -1, 10, 1000 })
                frames.push_back (frameOf (ServerMessages::slotMeter (slot, 0.5f, 0.5f, true, false)));
            return frames;
        }

        case Kind::nanMeter: return meterFrames (fixture, { nan });
        case Kind::infMeter: return meterFrames (fixture, { inf, -inf });
        case Kind::nanQueue: return { frameOf (ServerMessages::queueSize ({ nan, nan })) };
        case Kind::infQueue: return { frameOf (ServerMessages::queueSize ({ inf, -inf })) };

        case Kind::nanStatus:
        {
            Msg m;
            m.set_msg_type (Msg::STATUS_RSP);
            auto& s = *m.mutable_status_rsp();
            s.set_credits ((float) nan);
            s.set_cost_per_hour ((float) inf);
            auto* a = s.add_status();
            a->set_equip_id (unit.equipId);
            a->set_state (ClientAudio::equip_status::STATE_FREE);
            a->set_min_per_credit (nan);
            // The second entry aims at the last unit, which is the same one as above when the
            // fixture has a single unit.
            auto* b = s.add_status();
            b->set_equip_id (fixture.getUnits().back().equipId);
            b->set_state (ClientAudio::equip_status::STATE_FREE);
            b->set_min_per_credit (-inf);
            return { frameOf (m) };
        }

        default: return {};
    }
}

std::vector<std::string> FaultFrames::badAudio (FaultSpec::Kind kind, const CodecSettings& codec)
{
    std::vector<std::string> frames;
    // An encoder that throws in this branch ends the call and reaches the caller; the encoders of
    // beyondStream below are caught one by one.
    if (kind == FaultSpec::Kind::oversizedFlac)
    {
        const double rate = codec.sampleRate > 0.0 && std::isfinite (codec.sampleRate) ? codec.sampleRate : 48000.0;
        for (int size : { 16384, 65535 })
        {
            // A fresh encoder per size, since the block size is fixed when it is built. A depth
            // other than 16 is encoded as 24.
            FlacPacketEncoder encoder (codec.bitDepth == 16 ? 16 : 24, (int) rate, size);
            // The encoder finishes a frame once the sample after it has come.
            const std::vector<float> silence ((size_t) size + 1, 0.0f);
            std::vector<std::string> packets;
            encoder.encode (silence.data(), size + 1, packets);
            for (auto& p : packets)
                frames.push_back (frameOf (ServerMessages::audio (0, std::move (p))));
        }
    }
    else if (kind == FaultSpec::Kind::corruptOpus)
    {
        // Table of contents: configuration 31 (CELT, full band, 20 ms), mono, code 3 (a count
        // of frames follows); then constant bit rate, six frames; then six frames of 100 bytes.
        for (unsigned seed = 0; seed < 8; ++seed)
            frames.push_back (frameOf (ServerMessages::audio (0, std::string ("\xfb\x06", 2) + randomBytes (600, 500 + seed))));
    }
    else if (kind == FaultSpec::Kind::beyondStream)
    {
        const double rate = codec.sampleRate > 0.0 && std::isfinite (codec.sampleRate) ? codec.sampleRate : 48000.0;
        const int depth = codec.bitDepth == 16 ? 16 : 24;
        // Puts one packet on channel 0 and appends it to the result, so the order of the calls
        // below is the order on the wire.
        const auto audio = [&frames] (std::string bytes) { frames.push_back (frameOf (ServerMessages::audio (0, std::move (bytes)))); };

        // A full-scale square wave of 500 Hz, and full-range noise.
        const auto square = [rate] (int count) {
            std::vector<float> s ((size_t) count);
            // Half a period in samples: 48 at 48 kHz, so 96 per period and 500 Hz. At 44.1 kHz it
            // is cut to 44, which gives about 501 Hz. The lower bound of 1 prevents a division by
            // zero at rates under 1000.
            const int half = std::max (1, (int) (rate / 1000.0));
            for (int i = 0; i < count; ++i)
                s[(size_t) i] = (i / half) % 2 == 0 ? 1.0f : -1.0f;
            return s;
        };
        const auto noise = [] (int count, unsigned seed) {
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> full (-1.0f, 1.0f);
            std::vector<float> s ((size_t) count);
            for (auto& x : s)
                x = full (random);
            return s;
        };
        // The first whole packet an encoder makes of `samples` (it finishes a frame once the
        // sample after it has come); empty when it cannot be built.
        const auto firstPacket = [] (PacketEncoder&& encoder, const std::vector<float>& samples) {
            std::vector<std::string> packets;
            encoder.encode (samples.data(), (int) samples.size(), packets);
            // Later packets are thrown away, and so is what the encoder still holds, since it is a
            // temporary of the caller.
            return packets.empty() ? std::string() : packets.front();
        };
        const auto flac = [&] (int bits, int frameRate, int block, const std::vector<float>& samples) {
            try
            {
                return firstPacket (FlacPacketEncoder (bits, frameRate, block), samples);
            }
            catch (const std::exception&)
            {
                return std::string();
            }
        };

        const auto squareFrame = flac (depth, (int) rate, 0, square (4096));
        audio ({});
        audio (std::string (1, '\x5a'));
        audio (randomBytes (300, 4321));
        // The changes below index into the middle of the frame, so they need one that has bytes.
        if (! squareFrame.empty())
        {
            auto flipped = squareFrame;
            // Flips a single bit in the middle byte and leaves the length alone. A FLAC frame ends
            // with a CRC-16 over its content, so a decoder that checks it can tell.
            flipped[flipped.size() / 2] = (char) (flipped[flipped.size() / 2] ^ 0x10);
            audio (flipped);
            audio (squareFrame.substr (0, squareFrame.size() / 2));
            audio (squareFrame + std::string (64, '\0'));
        }
        // Sends a packet of the other codec: FLAC into an Opus stream, otherwise Opus. If the Opus
        // encoder throws, no packet is added and the list goes on.
        if (codec.codecType == CodecSettings::opus)
            audio (squareFrame);
        else
            try
            {
                audio (firstPacket (OpusPacketEncoder ((int) rate, 128000), square (4096)));
            }
            catch (const std::exception&)
            {
            }
        // "fLaC" and a last STREAMINFO block: blocks of 4096, 48 kHz, mono, 24 bits.
        audio (std::string ("fLaC\x80\x00\x00\x22\x10\x00\x10\x00\x00\x00\x00\x00\x00\x00\x0b\xb8\x01\x70", 22)
               + std::string (20, '\0'));
        // Noise hardly compresses, so these frames are large in bytes as well as in samples: 65535
        // samples of 24 bits come to nearly 197 kB, where silence would shrink to very little.
        for (int size : { 16384, 65535 })
            audio (flac (depth, (int) rate, size, noise (size + 1, (unsigned) size)));
        // The stream's own depth is 16 or 24 here, so two of these three frames differ from it.
        for (int bits : { 16, 24, 32 })
            audio (flac (bits, (int) rate, 0, square (4096)));
        // A 44.1 kHz stream gets a frame marked 48000, and other rates get 44100, so the header
        // disagrees with the stream in both cases.
        audio (flac (depth, rate == 44100.0 ? 48000 : 44100, 0, square (4096)));
    }
    return frames;
}

std::vector<std::string> FaultFrames::loudTone (const CodecSettings& codec, int outputs, int ms)
{
    const double rate = codec.sampleRate > 0.0 && std::isfinite (codec.sampleRate) ? codec.sampleRate : 48000.0;
    // 200 ms at 48 kHz make 9600 samples, and each period of the tone then spans 48 of them.
    std::vector<float> tone ((size_t) (rate * ms / 1000.0));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) (0.9 * std::sin (2.0 * M_PI * 1000.0 * (double) i / rate));

    std::vector<std::string> frames;
    for (int o = 0; o < outputs; ++o)
    {
        std::vector<std::string> packets;
        // Each output gets its own encoder, because an encoder carries samples over from one call
        // to the next. What it still holds at the end is not sent, so the frames may last a little
        // less than ms. All frames of one output come before those of the next.
        PacketEncoder::create (codec)->encode (tone.data(), (int) tone.size(), packets);
        for (const auto& p : packets)
            frames.push_back (frameOf (ServerMessages::audio (o, p)));
    }
    return frames;
}
} // namespace audioserver
