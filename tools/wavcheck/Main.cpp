// wavcheck: the test signal and the check of the end-to-end run.
//
//   wavcheck music OUT.wav [--seconds S] [--rate HZ]
//       writes the music-like test signal (stereo, 24-bit)
//   wavcheck delay IN.wav OUT.wav --latency N [--range R] [--tolerance T] [--skip-seconds S]
//                 [--min-difference-db D] [--min-silent-ms M]
//       finds the delay of OUT against IN near N samples; fails (exit 1) unless it is N within
//       T samples (default 2), the signals still correlate, OUT differs from IN by more than D dB
//       below the input's level (default -40), i.e. it was audibly processed, and OUT never falls
//       silent for M ms or more (default 5) while IN plays (a pause's mute, an underflow)
#include "DelayCheck.h"
#include "MusicSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Returns the exit code 1, so that a caller can report and leave in a single return statement.
int fail (const juce::String& text)
{
    std::cerr << "wavcheck: " << text << std::endl;
    return 1;
}

// Gives the argument after the first occurrence of name, or the fallback when the name is absent
// or comes last. In "music a.wav --seconds 4" the name is at index 2, so the result is "4".
juce::String option (const juce::StringArray& args, const char* name, const juce::String& fallback)
{
    const int i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream; the true makes the format delete it as well when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    // The upper bound of 67108864 samples, about 23 minutes at 48000 Hz, keeps the length within
    // the int that the buffer takes.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 26))
        return false;
    buffer.setSize ((int) std::max (1u, reader->numChannels), (int) reader->lengthInSamples);
    rate = reader->sampleRate;
    return reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
}

// Expects args[1] to be the output path, which main has checked is present. An absolute path is
// used as it stands, a relative one from the working directory.
int music (const juce::StringArray& args)
{
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    const double seconds = option (args, "--seconds", "8").getDoubleValue();
    const double rate = option (args, "--rate", "48000").getDoubleValue();
    // The limits also bound the buffer: 600 s at 384000 Hz is 230400000 samples per channel, which
    // still fits an int.
    if (seconds <= 0.0 || seconds > 600.0 || rate < 8000.0 || rate > 384000.0)
        return fail ("bad --seconds or --rate");

    const auto signal = MusicSignal::generate (rate, seconds);
    // An output stream on an existing file appends to it, so the old file has to go first.
    out.deleteFile();
    auto stream = out.createOutputStream();
    juce::WavAudioFormat wav;
    // The writer takes the stream only if it is created. Until then the unique_ptr keeps it, so a
    // failure here still frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
        return fail ("cannot write " + out.getFullPathName());
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
        return fail ("cannot write " + out.getFullPathName());
    std::cout << "music\tfile=" << out.getFullPathName() << "\tseconds=" << seconds << "\trate=" << rate << std::endl;
    return 0;
}

// Measures first, prints one line with the results, then applies the checks in turn; the first
// that fails sets the message.
int delay (const juce::StringArray& args)
{
    juce::AudioBuffer<float> in, out;
    double inRate = 0.0, outRate = 0.0;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (! readWav (cwd.getChildFile (args[1]), in, inRate) || ! readWav (cwd.getChildFile (args[2]), out, outRate))
        return fail ("cannot read the input or the output file");
    // Delays are counted in samples, which compare only at one common rate.
    if (inRate != outRate)
        return fail ("the files have different rates");

    // The default of -1 turns a missing --latency into the error below.
    const auto latency = option (args, "--latency", "-1").getLargeIntValue();
    const auto range = option (args, "--range", "2048").getLargeIntValue();
    const auto tolerance = option (args, "--tolerance", "2").getLargeIntValue();
    // Seconds become input samples here: 1 s at 48000 Hz skips 48000.
    const auto skip = (juce::int64) (option (args, "--skip-seconds", "1").getDoubleValue() * inRate);
    const double minDifferenceDb = option (args, "--min-difference-db", "-40").getDoubleValue();
    const double minSilentMs = option (args, "--min-silent-ms", "5").getDoubleValue();
    // The negated comparison also rejects a NaN.
    if (latency < 0 || range < 0 || ! (minSilentMs > 0.0))
        return fail ("--latency needs the reported latency in samples, --min-silent-ms a length above 0");

    const auto r = DelayCheck::run (in, out, latency, range, skip);
    // Without a measured delay the reported latency aligns the two, so that an output that is
    // silent throughout still gets its gaps counted.
    const auto silence = DelayCheck::findSilence (in, out, r.found ? r.delay : latency, skip, inRate, minSilentMs);
    // Printed before the checks, so that a failing run shows its measurements as well.
    std::cout << "delay\tfound=" << (r.found ? 1 : 0) << "\tsamples=" << r.delay << "\texpected=" << latency
              << "\tcorrelation=" << juce::String (r.correlation, 4) << "\tgain=" << juce::String (r.gain, 4)
              << "\tdifference_db=" << juce::String (r.differenceDb, 1) << "\tcompared=" << r.comparedSamples
              << "\tsilent_stretches=" << silence.stretches << "\tsilent_ms=" << juce::String (silence.totalMs, 1)
              << "\tlongest_silent_ms=" << juce::String (silence.longestMs, 1) << std::endl;

    // Has to come first: without a delay, the other fields of r hold only their defaults.
    if (! r.found)
        return fail ("no delay found: the output is silent or too short");
    // With a latency of 1000 and the default tolerance, 998 to 1002 pass.
    if (std::abs (r.delay - latency) > tolerance)
        return fail ("the output is delayed by " + juce::String (r.delay) + " samples, not by the reported "
                     + juce::String (latency));
    // The search returns its best candidate however poor it is, so a delay in the right place
    // proves nothing without a high correlation.
    if (r.correlation < 0.9)
        return fail ("the output does not follow the input (correlation " + juce::String (r.correlation, 3) + ")");
    // An exact copy, even a scaled one, gives minus infinity and fails. With the default limit,
    // -45 dB fails and -30 dB passes.
    if (! (r.differenceDb > minDifferenceDb))
        return fail ("the output is the input, unprocessed (difference " + juce::String (r.differenceDb, 1) + " dB)");
    if (silence.stretches > 0)
        return fail ("the output falls silent while the input plays: " + juce::String (silence.stretches)
                     + " stretches, " + juce::String (silence.totalMs, 1) + " ms in all, the first "
                     + juce::String (silence.firstAtSeconds, 3) + " s into the input");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to leave out the program name, so args[0] is the command.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // The size checks here and below guarantee the file arguments that music and delay read by
    // index.
    if (args.size() >= 2 && args[0] == "music")
        return music (args);
    if (args.size() >= 3 && args[0] == "delay")
        return delay (args);
    std::cerr << "usage: wavcheck music OUT.wav [--seconds S] [--rate HZ]\n"
                 "       wavcheck delay IN.wav OUT.wav --latency N [--range R] [--tolerance T] [--skip-seconds S]"
                 " [--min-difference-db D] [--min-silent-ms M]"
              << std::endl;
    // 2 marks a wrong call, apart from the 1 of a failed run.
    return 2;
}
