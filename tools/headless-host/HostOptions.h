#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The host's command line, parsed. Owned by main() for the whole run.

    Usage: headless-host --plugin BUNDLE [options]
      --list                    print the plug-in, its factory's classes, its buses, the layouts it
                                accepts and its parameters
      --show-state              print the plug-in's saved tree (root, "settings", rack rows) and
                                every parameter's value and default
      --layout IN/OUT           channels of the main buses: mono/mono, mono/stereo, stereo/stereo ...
      --rate HZ                 host sample rate (default: the input file's rate, else 48000)
      --block N                 block size (default 512)
      --input FILE.wav          play a WAV file ...
      --signal KIND[:A[:B]]     ... or a generated signal: sine:FREQ:GAIN, noise:GAIN:SEED,
                                impulse:PERIOD, silence
      --seconds S               length of a generated signal (default 1)
      --tail N                  samples played after the input (default: the reported latency)
      --output FILE.wav         write the plug-in's output
      --bits 16|24|32           output sample format (32: float; default)
      --realtime                pace the blocks in real time (default: as fast as possible), on a
                                thread of their own with real-time scheduling where the system
                                allows it, as a DAW's audio thread; the output is written at the end
      --window                  open the plug-in's editor in a top-level window for the length of
                                the job (needs a display: DISPLAY); the blocks then play in real
                                time on a thread of their own, as in a DAW, while the message
                                thread serves the window. Without it the host and the plug-in
                                reach no display, whatever DISPLAY names
      --screenshot FILE.png     with --window: save the window as the X server shows it, just
                                before it closes
      --start-when FILE         with --window: the transport stays stopped (silent blocks, paced
                                in real time) until FILE exists; then the input plays
      --end-when FILE           with --window: after the input, the transport stays stopped
                                (silent blocks) and the window open until FILE exists
      --transport SCRIPT        comma-separated SAMPLE:play[@POSITION] | SAMPLE:stop events; each
                                takes effect from the first block that starts at or after SAMPLE
                                (default: playing from position 0)
      --bypass on|off|SCRIPT    host bypass; SCRIPT is comma-separated SAMPLE:on | SAMPLE:off
      --audio-stop SCRIPT       with --realtime: comma-separated SAMPLE:MS[:catch-up|:pace]; the
                                audio thread alone stops for MS ms before the first block that
                                starts at or after SAMPLE (the plug-in's threads run on), then
                                delivers the blocks it missed at once (catch-up, the default: the
                                schedule is absolute) or goes on at the normal pace from there
      --set KEY=VALUE           set a parameter (KEY: index, id or name; VALUE: the parameter's
                                own value as text, or norm:X for a normalised value); repeatable
      --load-state FILE         restore the plug-in's state before anything else is done
      --save-state FILE         save the plug-in's state at the end
      --load-chunk FILE         restore the plug-in's own state block (as the plug-in writes it:
                                "VC2!", length, XML, zero), given byte for byte inside the host's
                                state; after --load-state
      --chunk-age MS            with --load-chunk: stamp the block's "settings" as taken MS ms
                                before it is handed over (negative: in the future)
      --save-chunk FILE         save the plug-in's own state block at the end
      --wait-connected MS       after the state is restored, wait until the plug-in reports an
                                open connection (an error after MS ms)
      --connect-server N        after prepareToPlay, load a fresh state (as a host re-creating a
                                running instance does) that says connected to server N of the
                                plug-in's list, then wait until the plug-in reports the connection
      --rack L:R[,L:R...]       the rack rows (unit ids) of the fresh state that --connect-server
                                loads; without --connect-server a fresh state with these rows is
                                loaded after the state options, as a host copying an instance does
      --connect-timeout MS      how long to wait for the connection (default 10000) */
struct HostOptions
{
    struct TransportEvent
    {
        juce::int64 atSample = 0;
        bool playing = true;
        std::optional<juce::int64> position;
    };

    struct BypassEvent
    {
        juce::int64 atSample = 0;
        bool bypassed = false;
    };

    struct AudioStop
    {
        juce::int64 atSample = 0;
        int ms = 0;
        bool catchUp = true;
    };

    struct ParameterSetting
    {
        juce::String key;
        juce::String value;
    };

    juce::File plugin;
    bool list = false;
    bool showState = false;
    int inputChannels = -1;   // -1: keep the plug-in's default layout
    int outputChannels = -1;
    std::optional<double> sampleRate;
    int blockSize = 512;
    juce::File input;
    juce::String signal;
    double seconds = 1.0;
    std::optional<juce::int64> tail;
    juce::File output;
    int bits = 32;
    bool realtime = false;
    bool window = false;
    juce::File screenshot;
    juce::File startWhen, endWhen;
    std::vector<TransportEvent> transport;
    std::vector<BypassEvent> bypass;
    std::vector<AudioStop> audioStops;
    std::vector<ParameterSetting> settings;
    juce::File loadState;
    juce::File saveState;
    juce::File loadChunk;
    std::optional<juce::int64> chunkAge;
    juce::File saveChunk;
    std::optional<int> waitConnectedMs;
    std::optional<int> connectServer;
    std::vector<std::pair<int, int>> rack;
    int connectTimeoutMs = 10000;

    bool wantsPlayback() const { return input != juce::File() || signal.isNotEmpty(); }

    /** Parses the arguments (without the program name). Returns an error text, or empty. */
    juce::String parse (const juce::StringArray& args);

    static juce::String usage();
};
