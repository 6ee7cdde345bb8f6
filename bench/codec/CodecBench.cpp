// Encodes and decodes ten seconds of music-like audio per transmit format, once with our Codec and
// once with bare libFLAC / libopus calls at the same settings and in the same pieces, then prints
// our cost divided by the bare cost for each format.
//
//     CodecBench --benchmark_repetitions=7 --benchmark_report_aggregates_only=true

#include "codec/Codec.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// One row of the comparison: the number labels the benchmark and its line in the printed table,
// and the other fields set up both our codec and the bare library.
struct Format
{
    int number;
    double rate;
    CodecType type;
    // The enumerator's value is itself used as a bit count, both for FLAC's bits per sample and in
    // the scale 2^(depth - 1).
    CodecBitDepth depth;
    // The enumerator's value goes to Opus as bits per second; runBareFlac does not read it.
    CodecBitRate bitRate;
};

// The user's transmit-format choices 1 to 11.
const Format formats[] = {
    { 1, 44100.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { 2, 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
    { 3, 88200.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { 4, 96000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
    { 5, 44100.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { 6, 48000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
    { 7, 88200.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { 8, 96000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
    { 9, 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_512K },     { 10, 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_256K },
    { 11, 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_128K },
};

constexpr double seconds = 10.0;
constexpr double pieceMs = 33.0; // what the streaming timer takes from the ring per tick

/** Ten seconds of something like music: a chord that changes every half second, each note with a
    few decaying harmonics and a soft attack, over a little noise. */
std::vector<float> makeMusic (double rate)
{
    const int count = static_cast<int> (seconds * rate);
    std::vector<float> out (static_cast<size_t> (count));
    // The seed is fixed, so both sides, and every run of the same build, work on the same samples.
    std::mt19937 rng (12345);
    std::uniform_real_distribution<double> noise (-0.003, 0.003);
    const double chords[][3] = { { 261.63, 329.63, 392.00 }, { 220.00, 261.63, 329.63 },
                                 { 174.61, 220.00, 261.63 }, { 196.00, 246.94, 293.66 } };
    // At 48000 Hz a chord lasts 24000 samples, so sample 60000 falls in chord 60000 / 24000 = 2,
    // the third, and the four chords come round again every two seconds.
    const int chordLength = static_cast<int> (rate / 2);
    for (int i = 0; i < count; ++i)
    {
        const auto& chord = chords[(i / chordLength) % 4];
        const double t = (i % chordLength) / rate;
        // The attack rises to full level in 20 ms (t * 50 = 1); by the end of the half second the
        // decay has brought the level down to about 0.22.
        const double envelope = std::min (1.0, t * 50.0) * std::exp (-t * 3.0);
        double v = 0.0;
        for (const double f : chord)
            for (int h = 1; h <= 6; ++h)
                v += std::sin (2.0 * M_PI * f * h * (i / rate)) * std::exp (-0.6 * h) / h;
        // The factor 0.3 keeps the sum inside -1 to 1: the six harmonics of a note add up to at
        // most 0.79, three notes to 2.38, and 0.3 * 2.38 + 0.003 of noise is about 0.72.
        out[static_cast<size_t> (i)] = static_cast<float> (0.3 * envelope * v + noise (rng));
    }
    return out;
}

const std::vector<float>& musicFor (double rate)
{
    // An empty entry means not generated yet. A std::map does not move its elements when others
    // are added, so the references handed out stay valid as further rates are cached.
    static std::map<double, std::vector<float>> cache;
    auto& music = cache[rate];
    if (music.empty())
        music = makeMusic (rate);
    return music;
}

// Rounds down to whole samples: 44100 Hz gives 1455 (from 1455.3) and 48000 Hz gives 1584.
int pieceSize (double rate) { return static_cast<int> (rate * pieceMs / 1000.0); }

//==============================================================================
void runOurs (const Format& format)
{
    const auto& music = musicFor (format.rate);
    const int piece = pieceSize (format.rate);
    // The codec is built inside the measured work, just as the bare paths create their encoder and
    // decoder on each run, so set-up counts on both sides.
    Codec codec (format.rate, format.type, format.depth, format.bitRate);

    CodecPackets packets;
    packets.reserve (4096);
    for (size_t done = 0; done < music.size(); done += static_cast<size_t> (piece))
    {
        // The last piece is shorter: at 48000 Hz, 303 pieces of 1584 leave 48 of the 480000
        // samples.
        const int n = static_cast<int> (std::min (music.size() - done, static_cast<size_t> (piece)));
        codec.Encode (music.data() + done, n, packets);
    }

    std::vector<float> out;
    out.reserve (8192);
    size_t decoded = 0;
    for (const auto& p : packets)
    {
        // clear keeps the capacity, so the memory reserved above is used again from packet to
        // packet.
        out.clear();
        codec.Decode (p->data(), static_cast<int> (p->size()), out);
        decoded += out.size();
    }
    // Makes the result count as used, so that the compiler cannot drop the work that leads to it.
    benchmark::DoNotOptimize (decoded);
}

//==============================================================================
/** Encoded frames kept end to end in one buffer. */
struct PacketStore
{
    std::vector<unsigned char> bytes;
    // Offsets just past each packet; a packet starts where the one before it ends, the first at 0.
    // Packets of 100 and 60 bytes give 100 and 160. Offsets stay right when bytes grows and moves,
    // where pointers would not.
    std::vector<size_t> ends;

    void add (const unsigned char* data, size_t size)
    {
        bytes.insert (bytes.end(), data, data + size);
        ends.push_back (bytes.size());
    }
};

struct BareFlac
{
    PacketStore packets;
    // The part of the current frame that read has not yet handed over, with its length in
    // readLeft. It points into packets.bytes, so nothing may be added to packets while a frame is
    // being read.
    const unsigned char* readData = nullptr;
    size_t readLeft = 0;
    std::vector<float> out;
    size_t decoded = 0;

    static FLAC__StreamEncoderWriteStatus write (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                 uint32_t samples, uint32_t, void* client)
    {
        // libFLAC passes 0 samples when it writes the stream header and metadata. Those bytes are
        // left out, so each stored packet is one audio frame.
        if (samples > 0)
            static_cast<BareFlac*> (client)->packets.add (buffer, bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                               void* client)
    {
        auto* self = static_cast<BareFlac*> (client);
        // The end of the current frame is reported as the end of the stream. A decoder that
        // reaches that state decodes nothing more until it is reset, so each packet has to hold a
        // whole frame.
        if (self->readLeft == 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        // The decoder's buffer may be smaller than the frame: 3000 bytes asked for in pieces of
        // 2048 go out as 2048 and then 952.
        const size_t n = std::min (*bytes, self->readLeft);
        std::memcpy (buffer, self->readData, n);
        self->readData += n;
        self->readLeft -= n;
        *bytes = n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderWriteStatus writeDecoded (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[], void* client)
    {
        auto* self = static_cast<BareFlac*> (client);
        // Undoes the encoder's scaling: 1 / 32768 for 16 bits, 1 / 8388608 for 24.
        const double scale = 1.0 / static_cast<double> (1 << (frame->header.bits_per_sample - 1));
        self->out.resize (frame->header.blocksize);
        for (uint32_t i = 0; i < frame->header.blocksize; ++i)
            self->out[i] = static_cast<float> (buffer[0][i] * scale);
        self->decoded += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // libFLAC does not initialise a decoder without an error callback, so an empty one is passed.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
};

void runBareFlac (const Format& format)
{
    const auto& music = musicFor (format.rate);
    const int piece = pieceSize (format.rate);
    BareFlac state;
    // A mono sample takes at most three bytes before the small frame overhead, so four per sample
    // keep the buffer from growing during the run.
    state.packets.bytes.reserve (music.size() * 4);
    state.out.reserve (8192);

    auto* encoder = FLAC__stream_encoder_new();
    // With verify on, the encoder also decodes its own output and compares it with the input,
    // which is part of the bare cost.
    FLAC__stream_encoder_set_verify (encoder, true);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    FLAC__stream_encoder_set_channels (encoder, 1);
    FLAC__stream_encoder_set_bits_per_sample (encoder, static_cast<uint32_t> (format.depth));
    FLAC__stream_encoder_set_sample_rate (encoder, static_cast<uint32_t> (format.rate));
    FLAC__stream_encoder_set_blocksize (encoder, format.depth == BIT_DEPTH_24 ? 540 : 860);
    // The settings above must come first, since libFLAC refuses them once the encoder is
    // initialised.
    FLAC__stream_encoder_init_stream (encoder, BareFlac::write, nullptr, nullptr, nullptr, &state);

    const double scale = std::ldexp (1.0, format.depth - 1);
    // The positive side has one step less: at 16 bits 1.0 scales to 32768 and is clamped to 32767,
    // while -1.0 stays at -32768.
    const double top = scale - 1.0;
    std::vector<FLAC__int32> ints (static_cast<size_t> (piece));
    const FLAC__int32* channels[1] = { ints.data() };
    for (size_t done = 0; done < music.size(); done += static_cast<size_t> (piece))
    {
        const auto n = std::min (music.size() - done, static_cast<size_t> (piece));
        for (size_t i = 0; i < n; ++i)
            ints[i] = static_cast<FLAC__int32> (std::lround (std::clamp (music[done + i] * scale, -scale, top)));
        // Pieces and blocks need not line up, as the encoder keeps the rest: 1584 samples in
        // blocks of 540 make two frames and leave 504 waiting.
        FLAC__stream_encoder_process (encoder, channels, static_cast<uint32_t> (n));
    }

    auto* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking (decoder, false);
    FLAC__stream_decoder_set_metadata_ignore_all (decoder);
    FLAC__stream_decoder_init_stream (decoder, BareFlac::read, nullptr, nullptr, nullptr, nullptr,
                                      BareFlac::writeDecoded, nullptr, BareFlac::error, &state);
    size_t begin = 0;
    for (const size_t end : state.packets.ends)
    {
        // Each turn opens the window that read serves from on one frame, then asks the decoder for
        // one frame.
        state.readData = state.packets.bytes.data() + begin;
        state.readLeft = end - begin;
        FLAC__stream_decoder_process_single (decoder);
        begin = end;
    }
    benchmark::DoNotOptimize (state.decoded);

    FLAC__stream_decoder_delete (decoder);
    // Deleting the encoder also finishes it, which can call write once more with the samples still
    // waiting, so state must still exist here.
    FLAC__stream_encoder_delete (encoder);
}

void runBareOpus (const Format& format)
{
    const auto& music = musicFor (format.rate);
    const int piece = pieceSize (format.rate);
    // 20 ms at 48000 Hz, the rate of all the Opus formats; Opus accepts only certain frame
    // lengths.
    constexpr int frameSize = 960;

    int error = 0;
    auto* encoder = opus_encoder_create (static_cast<opus_int32> (format.rate), 1, OPUS_APPLICATION_AUDIO, &error);
    opus_encoder_ctl (encoder, OPUS_SET_BITRATE (static_cast<opus_int32> (format.bitRate)));
    opus_encoder_ctl (encoder, OPUS_SET_COMPLEXITY (10));
    opus_encoder_ctl (encoder, OPUS_SET_SIGNAL (OPUS_SIGNAL_MUSIC));
    auto* decoder = opus_decoder_create (static_cast<opus_int32> (format.rate), 1, &error);

    PacketStore packets;
    packets.bytes.reserve (music.size());
    std::vector<float> frame (frameSize);
    int filled = 0;
    unsigned char packet[4000];
    for (size_t done = 0; done < music.size(); done += static_cast<size_t> (piece))
    {
        const auto n = std::min (music.size() - done, static_cast<size_t> (piece));
        for (size_t i = 0; i < n; ++i)
        {
            // filled stays below 960 between samples and carries over from piece to piece: the
            // first piece of 1584 gives one packet and leaves 624, and the next completes a frame
            // after 336 more. The 480000 samples make exactly 500 packets.
            frame[static_cast<size_t> (filled++)] = music[done + i];
            if (filled == frameSize)
            {
                const int bytes = opus_encode_float (encoder, frame.data(), frameSize, packet, sizeof (packet));
                // Opus reports an error as a negative number, which would become a huge size; it
                // is stored as an empty packet instead.
                packets.add (packet, static_cast<size_t> (std::max (bytes, 0)));
                filled = 0;
            }
        }
    }

    // Room for 120 ms at 48000 Hz, the longest an Opus packet can last.
    std::vector<float> out (5760);
    size_t decoded = 0, begin = 0;
    for (const size_t end : packets.ends)
    {
        const int n = opus_decode_float (decoder, packets.bytes.data() + begin, static_cast<opus_int32> (end - begin),
                                         out.data(), 5760, 0);
        decoded += static_cast<size_t> (std::max (n, 0));
        begin = end;
    }
    benchmark::DoNotOptimize (decoded);

    opus_decoder_destroy (decoder);
    opus_encoder_destroy (encoder);
}

//==============================================================================
std::string nameOf (const Format& f, const char* who)
{
    // Used both to register a benchmark and to look up its time afterwards, so the two always
    // agree, as in "ours/format:3".
    return std::string (who) + "/format:" + std::to_string (f.number);
}

/** The least time of the repetitions: the best estimate of the cost itself on a shared machine. */
double smallest (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }

/** Prints as the console reporter does and keeps the CPU time of every run (the least of the
    repetitions when they are asked for). */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        // Without repetitions the single run has no aggregate name and is kept. With them the
        // aggregates are reported after the single runs, so "min" replaces what those stored;
        // mean, median and the rest are passed over.
        for (const auto& run : runs)
            if (! run.error_occurred && (run.aggregate_name.empty() || run.aggregate_name == "min"))
                cpuTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    std::map<std::string, double> cpuTimes;
};

const char* codecName (const Format& f) { return f.type == FLAC ? "FLAC" : "Opus"; }
} // namespace

int main (int argc, char** argv)
{
    // The audio is generated, and every path run once, before any timing starts, so that the first
    // benchmark does not pay for growing the heap.
    for (const auto& format : formats)
    {
        musicFor (format.rate);
        runOurs (format);
        (format.type == FLAC ? runBareFlac : runBareOpus) (format);
    }

    for (const auto& format : formats)
    {
        const auto bare = format.type == FLAC ? runBareFlac : runBareOpus;
        // The name "min" must match the one that RatioReporter looks for. The millisecond unit
        // also sets the unit of the times it keeps.
        benchmark::RegisterBenchmark (nameOf (format, "ours").c_str(), [format] (benchmark::State& state) {
            for (auto _ : state)
                runOurs (format);
        })->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", smallest);
        benchmark::RegisterBenchmark (nameOf (format, "bare").c_str(), [format, bare] (benchmark::State& state) {
            for (auto _ : state)
                bare (format);
        })->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", smallest);
    }

    benchmark::Initialize (&argc, argv);
    // Initialize takes its own flags out of argv, so whatever is left is unknown and ends the
    // program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\nOur cost / bare library cost, encode + decode of %.0f s of audio (CPU time, least of the repetitions)\n", seconds);
    std::printf ("%-7s %-8s %-5s %-6s %-8s %10s %10s %8s\n", "format", "rate", "codec", "depth", "bitrate",
                 "ours ms", "bare ms", "ratio");
    for (const auto& f : formats)
    {
        const auto ours = reporter.cpuTimes.find (nameOf (f, "ours"));
        const auto bare = reporter.cpuTimes.find (nameOf (f, "bare"));
        // A format left out by --benchmark_filter, or one that failed, has no stored time and gets
        // no line.
        if (ours == reporter.cpuTimes.end() || bare == reporter.cpuTimes.end())
            continue;
        // A ratio above 1 means that ours costs more: 30 ms against 20 ms prints 1.500.
        std::printf ("%-7d %-8.0f %-5s %-6d %-8d %10.2f %10.2f %8.3f\n", f.number, f.rate, codecName (f),
                     static_cast<int> (f.depth), static_cast<int> (f.bitRate), ours->second, bare->second,
                     ours->second / bare->second);
    }
    benchmark::Shutdown();
    return 0;
}
