/*
 * Exercises a codec that turns float or double samples into FLAC or Opus packets and back through
 * one Encode and Decode interface. Samples go in whole or in pieces; a packet comes out when a
 * frame is full, and the remainder waits in the encoder for more samples or, in the FLAC tests, a
 * flush. The packets are then decoded, alone or among damaged ones, and sizes, samples and log
 * lines are compared. Encoder and decoder keep state between calls, so the order of calls within a
 * test is part of what it checks.
 */
#include "codec/Codec.h"
#include "codec/CodecTexts.h"
#include "codec/FlacDecoder.h"
#include "codec/FlacEncoder.h"
#include "codec/OpusEnc.h"

#include "helpers/CodecSignals.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

using tessivar::test::makeMusicLikeSignal;
using tessivar::test::quantiseToDepth;

namespace
{
/** Collects the log lines written while it exists. */
class LogCapture : public juce::Logger
{
public:
    // The logger in place is read before this one takes over, so that the destructor can put it
    // back. Captures must therefore end in the reverse order of their creation, which scoping
    // gives. The restore runs before the base destructor, so JUCE is not left pointing at a dying
    // logger.
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines;

protected:
    // Receives what is passed to juce::Logger::writeToLog while this object is current. No lock
    // guards the array, so the tested code has to log from the test's own thread.
    void logMessage (const juce::String& message) override { lines.add (message); }

private:
    juce::Logger* previous;
};

// Builds a codec only to see it fail. The text is copied into a std::string because what() belongs
// to the exception, which dies with its handler. An exception of a type other than
// std::runtime_error passes through and fails the test.
std::string constructionError (double rate, CodecType type, CodecBitDepth depth, CodecBitRate bitRate)
{
    try
    {
        Codec codec (rate, type, depth, bitRate);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "nothing thrown";
}

// Runs the packets in order through the codec's one decoder and joins the results. A packet that
// decodes to nothing leaves no gap, so callers check the total length before they compare samples.
std::vector<float> decodeAll (Codec& codec, const CodecPackets& packets)
{
    std::vector<float> all;
    for (const auto& p : packets)
    {
        std::vector<float> out;
        codec.Decode (p->data(), static_cast<int> (p->size()), out);
        all.insert (all.end(), out.begin(), out.end());
    }
    return all;
}

// Calls Encode with piece samples at a time and a shorter last call: 12000 samples in pieces of
// 1470 make eight full calls and one of 240. There is no flush, so an incomplete last frame stays
// in the codec. piece must be positive, or the loop would not advance.
CodecPackets encodeInPieces (Codec& codec, const std::vector<float>& signal, int piece)
{
    CodecPackets packets;
    for (size_t done = 0; done < signal.size(); done += static_cast<size_t> (piece))
    {
        const auto n = std::min (signal.size() - done, static_cast<size_t> (piece));
        codec.Encode (signal.data() + done, static_cast<int> (n), packets);
    }
    return packets;
}

//==============================================================================
struct FailureCase
{
    const char* name;
    double rate;
    CodecType type;
    CodecBitDepth depth;
    CodecBitRate bitRate;
    std::string expected; // the text, or its fixed start when the library's text follows
};

TEST (CodecTest, ConstructionFailuresCarryTheFixedTexts)
{
    // The row with depth 20 expects the encoder's text, which pins the order inside Codec: the
    // encoder has to refuse the depth before the decoder gets a chance to.
    const FailureCase cases[] = {
        { "type 2", 48000.0, static_cast<CodecType> (2), BIT_DEPTH_24, BIT_RATE_LOSSLESS, CodecTexts::unknownCodec },
        { "type -1", 48000.0, static_cast<CodecType> (-1), BIT_DEPTH_24, BIT_RATE_LOSSLESS, CodecTexts::unknownCodec },
        { "FLAC depth 20, encoder first", 48000.0, FLAC, static_cast<CodecBitDepth> (20), BIT_RATE_LOSSLESS,
          CodecTexts::flacEncoderInvalidBitDepth },
        { "FLAC rate 0", 0.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS, CodecTexts::flacEncoderInitFailed },
        { "Opus at a rate libopus refuses", 44100.0, OPUS, BIT_DEPTH_24, BIT_RATE_512K,
          CodecTexts::opusEncoderInitError },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = constructionError (c.rate, c.type, c.depth, c.bitRate);
        // Only the fixed start is compared, since a library's own message may follow it. A text
        // shorter than the expected one is no problem: substr clamps the length, and the
        // comparison then fails and prints the full text.
        EXPECT_EQ (text.substr (0, c.expected.size()), c.expected) << text;
    }

    // The decoder is built directly because, inside a Codec, the encoder's refusal of the depth
    // would hide the decoder's.
    try
    {
        FlacDecoder decoder (static_cast<CodecBitDepth> (8));
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), CodecTexts::flacDecoderInvalidBitDepth);
    }
}

TEST (CodecTest, FlacAcceptsUpTo288000SamplesPerCall)
{
    Codec codec (48000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS);
    EXPECT_EQ (codec.GetMaxBlockSize(), 288000);

    // One sample more than the limit, so the calls with 288001 would still read inside the vectors
    // if the check were missing.
    std::vector<float> floats (288001, 0.25f);
    std::vector<double> doubles (288001, 0.25);
    CodecPackets packets;
    EXPECT_NO_THROW (codec.Encode (floats.data(), 288000, packets));
    // The limit counts the samples of one call, not those already waiting: 288000 is 334 frames of
    // 860 with 760 left over, and a second full-size call must still be accepted.
    EXPECT_NO_THROW (codec.Encode (doubles.data(), 288000, packets));
    EXPECT_FALSE (packets.empty());

    for (const bool asDouble : { false, true })
    {
        SCOPED_TRACE (asDouble ? "double" : "float");
        try
        {
            if (asDouble)
                codec.Encode (doubles.data(), 288001, packets);
            else
                codec.Encode (floats.data(), 288001, packets);
            FAIL() << "nothing thrown";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), CodecTexts::flacEncoderTooManySamples);
        }
    }
}

//==============================================================================
TEST (CodecTest, OpusKeepsSamplesUntilAFrameIsComplete)
{
    Codec codec (48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_512K);
    EXPECT_EQ (codec.GetMaxBlockSize(), 5760);
    // The pending count is not part of the general encoder interface, hence the cast. The codec
    // keeps ownership, so the pointer is good only while the codec lives.
    auto* enc = dynamic_cast<OpusEnc*> (codec.encoder.get());
    ASSERT_NE (enc, nullptr);

    const auto signal = makeMusicLikeSignal (4000, 48000.0);
    CodecPackets packets;
    codec.Encode (signal.data(), 959, packets);
    EXPECT_TRUE (packets.empty());
    EXPECT_EQ (enc->getPendingCount(), 959);

    // The 960th sample completes a 20 ms frame at 48 kHz, so this single sample releases the
    // packet and empties the store.
    codec.Encode (signal.data() + 959, 1, packets);
    ASSERT_EQ (packets.size(), 1u);
    EXPECT_GT (packets[0]->size(), 0u);
    EXPECT_LE (packets[0]->size(), 4000u);
    EXPECT_EQ (enc->getPendingCount(), 0);

    // The double form goes through the same pending store.
    std::vector<double> more (signal.begin() + 960, signal.begin() + 2960);
    // 2000 samples are two frames of 960 and 80 left over, which takes the packet total from one
    // to three.
    codec.Encode (more.data(), 2000, packets);
    EXPECT_EQ (packets.size(), 3u);
    EXPECT_EQ (enc->getPendingCount(), 80);
}

TEST (CodecTest, OpusDecoderSkipsThePreSkipOnce)
{
    for (const auto bitRate : { BIT_RATE_128K, BIT_RATE_256K, BIT_RATE_512K })
    {
        SCOPED_TRACE (bitRate);
        Codec codec (48000.0, OPUS, BIT_DEPTH_24, bitRate);
        const auto signal = makeMusicLikeSignal (960 * 3, 48000.0);
        CodecPackets packets;
        codec.Encode (signal.data(), static_cast<int> (signal.size()), packets);
        ASSERT_EQ (packets.size(), 3u);

        // The first frame loses the 312 samples of pre-skip: 960 - 312 = 648. The next packet goes
        // through the double overload and must come out whole, so both overloads have to share one
        // record of what was already skipped.
        std::vector<float> first;
        codec.Decode (packets[0]->data(), static_cast<int> (packets[0]->size()), first);
        EXPECT_EQ (first.size(), 648u);

        std::vector<double> second;
        codec.Decode (packets[1]->data(), static_cast<int> (packets[1]->size()), second);
        EXPECT_EQ (second.size(), 960u);

        std::vector<float> third;
        codec.Decode (packets[2]->data(), static_cast<int> (packets[2]->size()), third);
        ASSERT_EQ (third.size(), 960u);

        // Lossy, but the decoded frame is the signal 312 samples late, not noise.
        double error = 0.0, energy = 0.0;
        for (size_t i = 0; i < third.size(); ++i)
        {
            // Two frames precede this one, and the codec's delay moves everything 312 samples
            // later, so sample 0 is compared with signal[1608] and sample 959 with signal[2567].
            const double expected = signal[960 * 2 + i - 312];
            error += (third[i] - expected) * (third[i] - expected);
            energy += expected * expected;
        }
        // An error energy below 5 percent is a signal-to-noise ratio of about 13 dB. Noise or a
        // wrong delay would miss it by far, while lossy coding at the lowest of the three rates
        // still fits.
        EXPECT_LT (error, energy * 0.05);
    }
}

TEST (CodecTest, OpusBadPacketsGiveNothingAndAreLoggedOncePerRun)
{
    Codec codec (48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_256K);
    const auto signal = makeMusicLikeSignal (960 * 2, 48000.0);
    CodecPackets packets;
    codec.Encode (signal.data(), static_cast<int> (signal.size()), packets);
    ASSERT_EQ (packets.size(), 2u);

    LogCapture log;
    // A code-3 packet that declares more frames than it holds, and an empty packet (libopus would
    // invent 120 ms of concealment for it).
    char corrupt[] = { static_cast<char> (0xFB), static_cast<char> (0xBF) };
    // Six bad calls in a row, alternating the two kinds of bad packet and the two overloads. They
    // count as a single run, so neither a change of kind nor of sample type may start a new log
    // line.
    for (int i = 0; i < 3; ++i)
    {
        std::vector<float> out;
        std::vector<double> outD;
        codec.Decode (corrupt, static_cast<int> (sizeof (corrupt)), out);
        codec.Decode (corrupt, 0, outD);
        EXPECT_TRUE (out.empty());
        EXPECT_TRUE (outD.empty());
    }
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith (CodecTexts::opusBadPacketLog));

    // Still 648 samples: the bad packets before it must not have used up any of the pre-skip.
    std::vector<float> good;
    codec.Decode (packets[0]->data(), static_cast<int> (packets[0]->size()), good);
    EXPECT_EQ (good.size(), 648u);

    // The good packet ended the run, so the next bad one is reported again and the count goes to
    // two.
    std::vector<float> out;
    codec.Decode (corrupt, static_cast<int> (sizeof (corrupt)), out);
    EXPECT_EQ (log.lines.size(), 2);
}

//==============================================================================
struct FlacFormat
{
    double rate;
    CodecBitDepth depth;
    // Samples per channel-less FLAC packet that the encoder is expected to produce. In the table
    // it follows the depth alone, 540 for 24 bit and 860 for 16 bit, whatever the rate.
    size_t frameSamples;
};

const FlacFormat flacFormats[] = {
    { 44100.0, BIT_DEPTH_24, 540 }, { 48000.0, BIT_DEPTH_24, 540 }, { 88200.0, BIT_DEPTH_24, 540 },
    { 96000.0, BIT_DEPTH_24, 540 }, { 44100.0, BIT_DEPTH_16, 860 }, { 48000.0, BIT_DEPTH_16, 860 },
    { 88200.0, BIT_DEPTH_16, 860 }, { 96000.0, BIT_DEPTH_16, 860 },
};

TEST (CodecTest, FlacPacketsAreBareFramesThatDecodeOnTheirOwn)
{
    for (const auto& format : flacFormats)
    {
        SCOPED_TRACE (std::to_string (format.rate) + " Hz, " + std::to_string (format.depth) + " bit");
        Codec encoder (format.rate, FLAC, format.depth, BIT_RATE_LOSSLESS);
        // A quarter of a second, cut into pieces of 1470, which is a multiple of neither frame
        // length. Frames therefore have to be put together across Encode calls.
        const auto signal = makeMusicLikeSignal (static_cast<int> (format.rate / 4), format.rate);
        const auto packets = encodeInPieces (encoder, signal, 1470);
        // Integer division drops the unfinished frame: at 44100 Hz and 24 bit, 11025 samples give
        // 20 packets, and 225 samples stay in the encoder.
        ASSERT_EQ (packets.size(), signal.size() / format.frameSamples);

        for (const auto& p : packets)
        {
            ASSERT_GE (p->size(), 4u);
            EXPECT_NE (std::memcmp (p->data(), "fLaC", 4), 0);
            EXPECT_EQ (static_cast<unsigned char> ((*p)[0]), 0xFF); // frame sync, fixed block size
            EXPECT_EQ (static_cast<unsigned char> ((*p)[1]), 0xF8);

            // A new decoder for each packet proves that a packet needs neither a stream header nor
            // the packets before it.
            FlacDecoder fresh (format.depth);
            std::vector<float> out;
            fresh.Decode (p->data(), static_cast<int> (p->size()), out);
            EXPECT_EQ (out.size(), format.frameSamples);
        }
    }
}

TEST (CodecTest, FlacRoundTripsAreBitExact)
{
    for (const auto& format : flacFormats)
    {
        SCOPED_TRACE (std::to_string (format.rate) + " Hz, " + std::to_string (format.depth) + " bit");
        Codec codec (format.rate, FLAC, format.depth, BIT_RATE_LOSSLESS);
        // The signal is put on the depth's grid first. Otherwise the encoder's own rounding would
        // change samples and an exact comparison could not hold.
        auto signal = quantiseToDepth (makeMusicLikeSignal (20000, format.rate), format.depth);
        signal[100] = -1.0f; // the extremes survive too
        // The largest value of the depth, one step below 1.0: for 16 bit, 1 - 2^-15 = 32767/32768.
        // At 24 bit it still fits a float's 24-bit significand exactly.
        signal[101] = static_cast<float> (1.0 - std::ldexp (1.0, 1 - format.depth));

        const auto decoded = decodeAll (codec, encodeInPieces (codec, signal, 1000));
        // Dividing before multiplying rounds down to whole frames: 20000 samples give 37 * 540 =
        // 19980 at 24 bit and 23 * 860 = 19780 at 16 bit.
        const size_t complete = signal.size() / format.frameSamples * format.frameSamples;
        ASSERT_EQ (decoded.size(), complete);
        EXPECT_TRUE (std::equal (decoded.begin(), decoded.end(), signal.begin()));

        // The double forms give the same samples.
        const std::vector<double> asDoubles (signal.begin(), signal.end());
        // A new codec is needed because the first still holds the unfinished tail, 20 or 220
        // samples, which would come out ahead of this signal and shift it.
        Codec second (format.rate, FLAC, format.depth, BIT_RATE_LOSSLESS);
        CodecPackets packets;
        second.Encode (asDoubles.data(), static_cast<int> (asDoubles.size()), packets);
        std::vector<double> all;
        for (const auto& p : packets)
        {
            std::vector<double> out;
            second.Decode (p->data(), static_cast<int> (p->size()), out);
            all.insert (all.end(), out.begin(), out.end());
        }
        ASSERT_EQ (all.size(), complete);
        EXPECT_TRUE (std::equal (all.begin(), all.end(), asDoubles.begin()));
    }
}

//==============================================================================
/** A 24-bit FLAC codec with a few good packets of a known signal. */
struct FlacFixture
{
    // Members are initialised in the order they are declared, and packets is made from codec and
    // signal, so it has to stay last.
    Codec codec { 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS };
    std::vector<float> signal = quantiseToDepth (makeMusicLikeSignal (540 * 5, 48000.0), 24);
    CodecPackets packets = encodeInPieces (codec, signal, 540 * 5);

    std::vector<float> decode (const std::vector<char>& bytes)
    {
        std::vector<float> out;
        codec.Decode (bytes.data(), static_cast<int> (bytes.size()), out);
        return out;
    }

    // True if the packet gives back its own 540 samples bit for bit. Packet i starts at sample 540
    // * i, so packet 2 is compared from sample 1080. It uses the same decoder as decode(), which
    // is how the tests see damage left by an earlier packet. The index must be below
    // packets.size().
    bool decodesPacket (size_t index)
    {
        const auto out = decode (*packets[index]);
        return out.size() == 540 && std::equal (out.begin(), out.end(), signal.begin() + 540 * static_cast<long> (index));
    }
};

// A flush hands out what waits in the encoder as one shorter frame, and the encoder goes on with
// a fresh stream: every sample of runs of any length comes back, in order, bit for bit. A flush
// with nothing waiting gives nothing.
TEST (CodecTest, FlacFlushHandsOutTheTailAndStartsAFreshStream)
{
    for (const auto& format : flacFormats)
    {
        SCOPED_TRACE (std::to_string (format.rate) + " Hz, " + std::to_string (format.depth) + " bit");
        Codec codec (format.rate, FLAC, format.depth, BIT_RATE_LOSSLESS);
        const auto signal = quantiseToDepth (makeMusicLikeSignal (5000, format.rate), format.depth);
        CodecPackets packets;
        codec.Flush (packets);
        EXPECT_TRUE (packets.empty());

        size_t at = 0;
        // The run lengths surround a frame boundary: a single sample, one short of a frame, a
        // frame with 7 left for the flush, and several frames with a tail (2000 is 3 * 540 + 380,
        // or 2 * 860 + 280). They add up to at most 3727, inside the 5000 samples of signal.
        for (const size_t run : { (size_t) 1, format.frameSamples - 1, format.frameSamples + 7, (size_t) 2000 })
        {
            codec.Encode (signal.data() + at, (int) run, packets);
            codec.Flush (packets);
            at += run;
        }
        // One decoder takes all the packets, so it has to cope with frame lengths that change and
        // with streams that start afresh in between.
        const auto decoded = decodeAll (codec, packets);
        ASSERT_EQ (decoded.size(), at);
        EXPECT_TRUE (std::equal (decoded.begin(), decoded.end(), signal.begin()));
    }
}

TEST (CodecTest, FlacDecoderRecoversAfterABadPacket)
{
    FlacFixture f;
    // Packets 0 to 3 are used below. The signal is five frames long, but the test does not rely on
    // the fifth having left the encoder.
    ASSERT_GE (f.packets.size(), 4u);
    const auto& good = *f.packets[0];

    std::vector<char> flipped = good;
    // XOR with a non-zero value is certain to change the byte, and the middle of the packet lies
    // in the frame body rather than in its header.
    flipped[flipped.size() / 2] ^= 0x5A;
    std::vector<char> headerOnly (good.begin(), good.begin() + 4);
    std::vector<char> withTrailingBytes = good;
    // The extra bytes begin with the same two bytes as a real frame, so the decoder may be tempted
    // to start a second frame that never comes.
    withTrailingBytes.insert (withTrailingBytes.end(), { static_cast<char> (0xFF), static_cast<char> (0xF8), 1, 2 });
    std::vector<char> twoFrames = good;
    twoFrames.insert (twoFrames.end(), f.packets[1]->begin(), f.packets[1]->end());
    std::vector<char> streamMarker = { 'f', 'L', 'a', 'C', 0, 0, 0, 34 };
    std::vector<char> noise (3000);
    std::mt19937 rng (3);
    for (auto& b : noise)
        b = static_cast<char> (rng());

    struct Case
    {
        const char* name;
        std::vector<char> bytes;
        size_t samples; // what the bad packet itself may give
    };
    const Case cases[] = {
        { "truncated", std::vector<char> (good.begin(), good.begin() + static_cast<long> (good.size() / 2)), 0 },
        { "header only", headerOnly, 0 },
        { "empty", std::vector<char>(), 0 },
        { "random bytes", noise, 0 },
        { "stream marker", streamMarker, 0 },
        { "a frame and trailing bytes", withTrailingBytes, 540 },
        { "two frames in one packet", twoFrames, 540 },
    };

    // All cases share one decoder, and packet 2 is decoded after each. It thus arrives several
    // times with the same frame number, which the decoder must not mind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = f.decode (c.bytes);
        // A bad packet may be dropped whole or give its one intact frame; for two frames in one
        // packet, 1080 samples would be a failure.
        EXPECT_TRUE (out.size() == 0 || out.size() == c.samples) << out.size();
        EXPECT_TRUE (f.decodesPacket (2)) << "the next good packet decodes";
    }

    // A corrupted frame body fails its checksum: no more than one frame's worth comes out (libFLAC
    // gives silence for it), and the next frame decodes.
    const auto out = f.decode (flipped);
    EXPECT_LE (out.size(), 540u);
    for (const float s : out)
        EXPECT_EQ (s, 0.0f);
    EXPECT_TRUE (f.decodesPacket (3));
}

TEST (CodecTest, FlacFrameOfAnotherDepthKeepsItsLevel)
{
    for (const auto& [from, to] : { std::pair (BIT_DEPTH_24, BIT_DEPTH_16), std::pair (BIT_DEPTH_16, BIT_DEPTH_24) })
    {
        SCOPED_TRACE (std::to_string (from) + " bit frames into a " + std::to_string (to) + " bit decoder");
        Codec encoder (48000.0, FLAC, from, BIT_RATE_LOSSLESS);
        // Both directions use the 16-bit grid, whose values either depth can hold. A decoder that
        // scaled by its own depth instead of the frame's would be off by a factor of 256: 0.5 in a
        // 24-bit frame is 4194304, which divided by 32768 gives 128.
        const auto signal = quantiseToDepth (makeMusicLikeSignal (2000, 48000.0), 16);
        const auto packets = encodeInPieces (encoder, signal, 2000);
        ASSERT_FALSE (packets.empty());

        FlacDecoder decoder (to);
        std::vector<float> out;
        decoder.Decode (packets[0]->data(), static_cast<int> (packets[0]->size()), out);
        // Without this, an empty result would skip the loop below and pass.
        ASSERT_FALSE (out.empty());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], signal[i]) << i; // on the 16-bit grid, so exact either way
    }
}

TEST (CodecTest, FlacBadPacketsAreLoggedOncePerRun)
{
    FlacFixture f;
    // Created after the fixture, so that only lines logged while decoding are counted.
    LogCapture log;
    const std::vector<char> junk (100, 0x11);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (f.decode (junk).empty());
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith (CodecTexts::flacBadPacketLog)) << log.lines[0];

    EXPECT_TRUE (f.decodesPacket (0));
    EXPECT_TRUE (f.decode (junk).empty());
    EXPECT_EQ (log.lines.size(), 2);
}

TEST (CodecTest, FlacOversizedPacketStaysInsideItsBuffers)
{
    // libFLAC asks for a few kilobytes at a time; a packet many times that size must be handed over
    // in pieces, never in one copy.
    FlacFixture f;
    std::vector<char> oversized = *f.packets[0];
    // The real frame stays in front and zeros fill the rest up to 1048576 bytes. The frame must
    // still decode exactly and the padding must add no samples.
    oversized.resize (1 << 20, 0);
    const auto out = f.decode (oversized);
    EXPECT_EQ (out.size(), 540u);
    EXPECT_TRUE (std::equal (out.begin(), out.end(), f.signal.begin()));
    EXPECT_TRUE (f.decodesPacket (1));
}

//==============================================================================
/** Seeded random packets for both decoders: pure noise, mutated good packets, and the oversized
    case. Nothing may throw or fault (run under AddressSanitizer in CI), no packet gives more than
    one frame's samples, and a good packet decodes afterwards. */
TEST (CodecTest, DecodersSurviveRandomPackets)
{
    // Only keeps the many bad-packet messages out of the test output; its lines are not checked.
    LogCapture quiet;
    std::mt19937 rng (20240611);
    // The generator is captured by reference, so all draws come from one seeded sequence and
    // adding or removing a draw changes the packets that follow.
    auto byte = [&rng] { return static_cast<char> (rng() & 0xFF); };

    for (const auto type : { FLAC, OPUS })
    {
        for (const auto depth : { BIT_DEPTH_16, BIT_DEPTH_24 })
        {
            SCOPED_TRACE (std::string (type == FLAC ? "FLAC " : "Opus ") + std::to_string (depth));
            Codec codec (48000.0, type, depth, type == FLAC ? BIT_RATE_LOSSLESS : BIT_RATE_512K);
            const auto signal = quantiseToDepth (makeMusicLikeSignal (48000 / 4, 48000.0), depth);
            const auto packets = encodeInPieces (codec, signal, 2400);
            ASSERT_FALSE (packets.empty());
            // Upper bounds of the formats, not the usual frame lengths: 65535 is the largest FLAC
            // block, and 5760 samples are 120 ms of Opus at 48 kHz. Damaged headers can announce
            // other lengths than the encoder uses.
            const size_t maxSamples = type == FLAC ? 65535u : 5760u;

            std::vector<std::vector<char>> seeds;
            std::vector<char> oversized = *packets[0];
            oversized.resize (300000);
            for (size_t i = packets[0]->size(); i < oversized.size(); ++i)
                oversized[i] = byte();
            seeds.push_back (oversized);
            seeds.push_back ({});

            for (int round = 0; round < 1500; ++round)
            {
                std::vector<char> bytes;
                switch (round % 4)
                {
                    case 0: // noise
                        bytes.resize (rng() % 2000);
                        for (auto& b : bytes)
                            b = byte();
                        break;
                    case 1: // a good packet with a few flipped bits
                    {
                        bytes = *packets[rng() % packets.size()];
                        // One to four flips. Two may hit the same bit and cancel out, so a packet
                        // may come through unchanged; the checks below allow for that.
                        for (int flips = 1 + static_cast<int> (rng() % 4); flips > 0; --flips)
                            bytes[rng() % bytes.size()] ^= static_cast<char> (1 << (rng() % 8));
                        break;
                    }
                    case 2: // a good packet cut short or run long
                    {
                        bytes = *packets[rng() % packets.size()];
                        // The cut leaves 0 to size - 1 bytes, so it is shorter in each case and
                        // may be empty. The other branch adds up to 4999 random bytes.
                        if (rng() % 2 == 0)
                            bytes.resize (rng() % bytes.size());
                        else
                            for (int extra = static_cast<int> (rng() % 5000); extra > 0; --extra)
                                bytes.push_back (byte());
                        break;
                    }
                    default: // a frame header in front of noise, or a seed
                        // Rounds 3, 67, 131 and so on take a seed, and round / 64 alternates
                        // between them: round 3 the oversized packet, round 67 the empty one. The
                        // remainder 3 also satisfies round % 4 == 3, without which this branch
                        // would not be reached.
                        if (round % 64 == 3)
                        {
                            bytes = seeds[static_cast<size_t> (round / 64) % seeds.size()];
                        }
                        else
                        {
                            bytes.assign (packets[0]->begin(), packets[0]->begin() + 6);
                            for (int extra = static_cast<int> (rng() % 3000); extra > 0; --extra)
                                bytes.push_back (byte());
                        }
                        break;
                }

                std::vector<float> out;
                std::vector<double> outD;
                // The same bytes go through both overloads, so the decoder meets each bad packet
                // twice. For an empty vector data() may be null, with a length of 0.
                ASSERT_NO_THROW (codec.Decode (bytes.data(), static_cast<int> (bytes.size()), out));
                ASSERT_NO_THROW (codec.Decode (bytes.data(), static_cast<int> (bytes.size()), outD));
                ASSERT_LE (out.size(), maxSamples);
                ASSERT_LE (outD.size(), maxSamples);
            }

            std::vector<float> out;
            // Opus must give a full 960 samples here, not 648, since the pre-skip was used up by
            // packets that decoded during the rounds.
            codec.Decode (packets.back()->data(), static_cast<int> (packets.back()->size()), out);
            EXPECT_EQ (out.size(), type == FLAC ? (depth == BIT_DEPTH_24 ? 540u : 860u) : 960u);
        }
    }
}
} // namespace
