/*
 * Turns a finished upload into FLAC packets and sends them to the client from a worker thread.
 * start hands the Job to run, which renders and encodes all channels first, lets some faults alter
 * the packets, records the outcome and then sends frame by frame. Between frames pace waits for
 * the outbox and, if asked, for real time, and tells when to quit. The atomic stopping flag links
 * the two threads: stop sets it and joins.
 */
#include "OfflineResults.h"

#include "OfflineUploads.h"

#include <FLAC/stream_encoder.h>
#include <zita-resampler/resampler.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

namespace audioserver
{
namespace
{
using Msg = ClientAudio::msg_base;
constexpr int frameSamples = 540;
constexpr size_t maxWaiting = 4000;         // the outbox holds at most this many before we wait
constexpr double runawaySeconds = 1200.0;   // a runaway channel gives up after this much audio

/** Converts one channel between rates, aligned (the filter's delay taken out) and cut to
    length x to / from samples. */
std::vector<float> convertRate (const std::vector<float>& in, int from, int to)
{
    if (from == to || from <= 0 || to <= 0 || in.empty())
        return in;
    Resampler r;
    if (r.setup ((unsigned) from, (unsigned) to, 1, 48) != 0)
        throw std::runtime_error ("no rate conversion from " + std::to_string (from) + " to " + std::to_string (to));
    // The product is taken in 64 bits and the result rounded down: 1000 samples from 44100 to
    // 48000 give 1088.
    const auto target = (size_t) ((uint64_t) in.size() * (uint64_t) to / (uint64_t) from);
    std::vector<float> out (target + 64);

    // Zeros for half the filter length, less one, centre the filter on the first real sample,
    // which takes out its delay. A null inp_data stands for zeros, a null out_data discards
    // output.
    r.inp_count = r.inpsize() / 2 - 1;
    r.inp_data = nullptr;
    r.out_count = (unsigned) out.size();
    r.out_data = nullptr;
    r.process();

    r.inp_count = (unsigned) in.size();
    r.inp_data = const_cast<float*> (in.data());
    r.out_count = (unsigned) out.size();
    r.out_data = out.data();
    r.process();
    size_t made = out.size() - r.out_count;

    // More zeros push the last input samples through the second half of the filter; without them
    // the end would be missing.
    r.inp_count = r.inpsize() / 2;
    r.inp_data = nullptr;
    r.out_count = (unsigned) (out.size() - made);
    r.out_data = out.data() + made;
    r.process();
    made = out.size() - r.out_count;
    out.resize (std::min (made, target));
    return out;
}

/** 24-bit FLAC frames of 540 samples without a stream header, the short last one included. */
std::vector<std::string> encode24 (const std::vector<float>& samples, int rate)
{
    struct Out
    {
        static FLAC__StreamEncoderWriteStatus write (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                     uint32_t count, uint32_t, void* self)
        {
            // count is 0 for the stream header and metadata. Skipping those leaves one packet per
            // FLAC frame.
            if (count > 0)
                static_cast<std::vector<std::string>*> (self)->emplace_back (reinterpret_cast<const char*> (buffer), bytes);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        }
    };
    std::vector<std::string> packets;
    auto* e = FLAC__stream_encoder_new();
    if (e == nullptr)
        throw std::runtime_error ("FLAC encoder cannot be created");
    bool ok = FLAC__stream_encoder_set_verify (e, false);
    ok = FLAC__stream_encoder_set_compression_level (e, 5) && ok;
    ok = FLAC__stream_encoder_set_channels (e, 1) && ok;
    ok = FLAC__stream_encoder_set_bits_per_sample (e, 24) && ok;
    ok = FLAC__stream_encoder_set_sample_rate (e, (uint32_t) std::clamp (rate, 1, 655350)) && ok;
    ok = FLAC__stream_encoder_set_blocksize (e, frameSamples) && ok;
    if (! ok || FLAC__stream_encoder_init_stream (e, Out::write, nullptr, nullptr, nullptr, &packets) != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        FLAC__stream_encoder_delete (e);
        throw std::runtime_error ("FLAC encoder init failed");
    }
    std::vector<FLAC__int32> ints (samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // NaN is caught first, as it would pass through clamp and its conversion to an integer is
        // undefined. Full scale is 2^23: 0.5 gives 4194304, while 1.0 gives 8388608 and is clamped
        // to 8388607.
        const double v = std::isnan (samples[i]) ? 0.0 : (double) samples[i] * 8388608.0;
        const double x = v < 0 ? std::trunc (v - 0.5) : std::trunc (v + 0.5);
        ints[i] = (FLAC__int32) std::clamp (x, -8388608.0, 8388607.0);
    }
    // The encoder gathers its blocks across calls, so these pieces need not be multiples of 540.
    // 1200 samples yield frames of 540, 540 and 120.
    for (size_t at = 0; at < ints.size(); at += 65536)
    {
        const FLAC__int32* channel[] = { ints.data() + at };
        FLAC__stream_encoder_process (e, channel, (uint32_t) std::min<size_t> (65536, ints.size() - at));
    }
    FLAC__stream_encoder_finish (e); // writes the short last frame
    FLAC__stream_encoder_delete (e);
    return packets;
}

Msg audioMessage (int channel, const std::string& packet)
{
    Msg m;
    m.set_msg_type (Msg::OFFLINE_AUDIO);
    m.mutable_offline_audio()->set_channel (channel);
    m.mutable_offline_audio()->set_data (packet);
    return m;
}

// Takes the command as an int, so that the unknownCommand fault can pass its 9 the same way.
Msg commandMessage (int cmd)
{
    Msg m;
    m.set_msg_type (Msg::OFFLINE);
    m.mutable_offline()->set_cmd ((ClientAudio::msg_offline::offline_cmd_e) cmd);
    return m;
}
} // namespace

OfflineResults::Fault OfflineResults::parseFault (const std::string& text)
{
    // The loop needs unknownCommand to stay the last enumerator, and a new fault needs its text in
    // nameOf before it can be parsed.
    for (int i = 0; i <= (int) Fault::unknownCommand; ++i)
        if (text == nameOf ((Fault) i))
            return (Fault) i;
    throw std::invalid_argument ("unknown offline result fault: " + text);
}

const char* OfflineResults::nameOf (Fault fault)
{
    switch (fault)
    {
        case Fault::none: return "none";
        case Fault::neverEnd: return "never-end";
        case Fault::earlyEnd: return "early-end";
        case Fault::audioAfterEnd: return "audio-after-end";
        case Fault::badChannel: return "bad-channel";
        case Fault::corruptFrame: return "corrupt-frame";
        case Fault::unequalLengths: return "unequal-lengths";
        case Fault::runaway: return "runaway";
        case Fault::drop: return "drop";
        case Fault::unknownCommand: return "unknown-command";
    }
    return "?";
}

OfflineResults::OfflineResults (int clientNumber, std::string wavFolder, Link l)
    : client (clientNumber), folder (std::move (wavFolder)), link (std::move (l))
{
}

OfflineResults::~OfflineResults()
{
    // The thread uses this object's members, so it must have ended before they are destroyed.
    stop();
}

void OfflineResults::start (Job job)
{
    // The old thread is joined before the flag is cleared, or it could miss the request to stop.
    // Assigning to a thread that is still joinable would also terminate the program.
    stop();
    stopping = false;
    thread = std::thread ([this, job = std::move (job)]() mutable { run (std::move (job)); });
}

// May be called repeatedly or with no thread running. The flag is read only in pace, so a stop
// that comes during rendering or encoding waits until that work is done.
void OfflineResults::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

std::vector<std::vector<float>> OfflineResults::render (const Job& job)
{
    std::vector<std::vector<float>> outputs;
    const int n = (int) job.upload.size();
    if (n == 0)
        return outputs;
    for (int o = 0; o < std::max (1, job.numOutputs); ++o)
    {
        // A copy, so each output starts from the unprocessed upload even when several share a
        // channel: a mono upload with two outputs feeds channel 0 to both. The units run at the
        // capture rate, before the conversion.
        auto samples = job.upload[(size_t) std::min (o, n - 1)];
        if (job.processing && o < (int) job.units.size())
            for (const auto& unit : job.units[(size_t) o])
                unit.apply (samples.data(), (int) samples.size());
        outputs.push_back (convertRate (samples, job.captureRate, job.outputRate));
    }
    return outputs;
}

void OfflineResults::run (Job job)
{
    JsonLine line;
    line.add ("dir", "event").add ("type", "OFFLINE_RESULT").add ("result", job.resultNumber);
    line.add ("output_rate", job.outputRate).add ("fault", nameOf (job.fault));

    std::vector<std::vector<std::string>> packets;
    try
    {
        const auto outputs = render (job);
        std::vector<int> lengths;
        for (const auto& channel : outputs)
        {
            packets.push_back (encode24 (channel, job.outputRate));
            lengths.push_back ((int) channel.size());
        }
        line.addInts ("samples", lengths);
        if (! folder.empty() && ! outputs.empty())
        {
            const auto path = folder + "/result-" + std::to_string (client) + "-" + std::to_string (job.resultNumber) + ".wav";
            line.add ("wav", path);
            if (! writeWav24 (path, job.outputRate, outputs))
                line.add ("error", "wav not written");
        }
    }
    catch (const std::exception& e)
    {
        line.add ("error", e.what());
        // Channels encoded before the failure are discarded too, so no partial result goes out.
        // The client then gets no audio, but still command 5 unless the fault withholds it.
        packets.clear();
    }

    const int numChannels = (int) packets.size();
    // The samples field and the WAV file are already made, so they show the result without this
    // fault. 100 packets become 90; fewer than ten stay as they are.
    if (job.fault == Fault::unequalLengths && numChannels > 0)
        packets.back().resize (packets.back().size() - packets.back().size() / 10);
    if (job.fault == Fault::corruptFrame && numChannels > 0 && ! packets[0].empty())
    {
        auto& victim = packets[0][packets[0].size() / 2];
        // The fixed seed gives the same bytes on every run, and the packet keeps its size.
        std::mt19937 rng (7);
        for (auto& b : victim)
            b = (char) (rng() & 0xff);
    }
    size_t frames = 0;
    for (const auto& p : packets)
        frames = std::max (frames, p.size());
    line.add ("frames", (int64_t) frames);
    link.record (line);

    const auto started = std::chrono::steady_clock::now();
    int64_t sent = 0;
    // Returns false once a stop is asked for, and both waits give up then too. The due time counts
    // from started, not from the previous frame, so late wake-ups do not add up: at 48000, frame
    // 100 is due after 1.125 seconds.
    auto pace = [&] (size_t frame) {
        while (! stopping.load() && link.waiting() > maxWaiting)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        if (job.realTime)
        {
            const auto due = started + std::chrono::microseconds ((int64_t) ((double) frame * frameSamples * 1e6 / std::max (1, job.outputRate)));
            while (! stopping.load() && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return ! stopping.load();
    };
    // sent is captured by reference, so each exit reports the count so far. It covers the main and
    // runaway loops, not the commands or the extra frames of badChannel and audioAfterEnd.
    auto finish = [&] (const char* how) {
        JsonLine done;
        done.add ("dir", "event").add ("type", "OFFLINE_RESULT_END").add ("result", job.resultNumber);
        done.add ("how", how).add ("messages", sent);
        link.record (done);
    };

    if (job.fault == Fault::unknownCommand)
        link.send (commandMessage (9));

    // Both faults stop half-way, 101 frames giving 50. earlyEnd then goes on to command 5, while
    // drop closes the link.
    const size_t last = job.fault == Fault::earlyEnd || job.fault == Fault::drop ? frames / 2 : frames;
    for (size_t k = 0; k < last; ++k)
    {
        if (! pace (k))
            return finish ("stopped");
        // One frame of each channel per round; a channel that has run out is skipped while the
        // longer ones go on.
        for (int c = 0; c < numChannels; ++c)
            if (k < packets[(size_t) c].size())
            {
                link.send (audioMessage (c, packets[(size_t) c][k]));
                ++sent;
            }
        // Happens once, after the second frame, so a shorter result never shows this fault. With
        // two channels the bad numbers are -1 and 2.
        if (job.fault == Fault::badChannel && k == 1 && numChannels > 0)
            for (int bad : { -1, numChannels })
                link.send (audioMessage (bad, packets[0][0]));
    }

    if (job.fault == Fault::drop)
    {
        link.close();
        return finish ("dropped");
    }
    if (job.fault == Fault::runaway && numChannels > 0 && ! packets[0].empty())
    {
        // At 48000 this is 106666 frames. Channel 0 is repeated from its start, and last + k keeps
        // the real-time schedule running on from the audio before it.
        const auto most = (size_t) (runawaySeconds * job.outputRate / frameSamples);
        for (size_t k = 0; k < most; ++k)
        {
            if (! pace (last + k))
                return finish ("stopped");
            link.send (audioMessage (0, packets[0][k % packets[0].size()]));
            ++sent;
        }
        return finish ("runaway given up");
    }
    if (job.fault == Fault::neverEnd)
        return finish ("never ended");

    link.send (commandMessage (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE));
    // These frames skip pace, so they follow command 5 at once.
    if (job.fault == Fault::audioAfterEnd)
        for (size_t k = 0; k < std::min<size_t> (10, frames); ++k)
            for (int c = 0; c < numChannels; ++c)
                if (k < packets[(size_t) c].size())
                    link.send (audioMessage (c, packets[(size_t) c][k]));
    finish ("ended");
}
} // namespace audioserver
