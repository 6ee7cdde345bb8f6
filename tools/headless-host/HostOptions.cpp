/*
 * Turns the command line into the fields of HostOptions and refuses bad input before any of them
 * is used. One loop walks the arguments, converts each value with the small helpers and stores it,
 * or appends it where an option carries a script or can be repeated. Once everything is read, a
 * second stage compares options with one another and puts the timed events in sample order. The
 * outcome is a single string: empty means the options hold together, anything else is text to
 * show, and the first problem found ends the parse with the fields partly filled.
 */
#include "HostOptions.h"

namespace
{
// A relative path is resolved against the working directory at the time of parsing; getChildFile
// returns an absolute path as it is.
juce::File toFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Accepts plain decimal digits with optional space around them, so " 480 " gives 480 while "-1",
// "1.5" and "" are refused. On failure result keeps its old value, which lets callers pass a field
// or a preset local directly.
bool parseInt64 (const juce::String& text, juce::int64& result)
{
    const auto trimmed = text.trim();
    // The empty test is needed because containsOnly is true for an empty string.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
        return false;
    result = trimmed.getLargeIntValue();
    return true;
}

// Maps one side of a layout to a channel count: "stereo" gives 2, "6" gives 6, and "0" means the
// same as "disabled". Since 0 is a valid answer, unknown text is reported as -1 and callers must
// test for a negative result.
int channelsOf (const juce::String& name)
{
    if (name == "disabled")
        return 0;
    if (name == "mono")
        return 1;
    if (name == "stereo")
        return 2;
    if (name.containsOnly ("0123456789") && name.isNotEmpty())
        return name.getIntValue();
    return -1;
}
} // namespace

// Options may come in any order, so the loop checks only what one option can tell by itself, and
// rules between options wait until the loop has ended. Repeating a single-valued option overwrites
// the earlier value; repeating a script, --set or --rack adds to the list.
juce::String HostOptions::parse (const juce::StringArray& args)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the following argument as the value and moves i past it, so the loop doesn't read
        // it again as an option. It takes whatever comes next, even text starting with "--". The
        // reference arg was bound before i moved and still names the option afterwards. Branches
        // must call this before they look at value, which is why it stands first in their
        // conditions.
        const auto needValue = [&] (juce::String& value) {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        juce::String value;

        if (arg == "--list")
            list = true;
        else if (arg == "--show-state")
            showState = true;
        else if (arg == "--realtime")
            realtime = true;
        else if (arg == "--window")
            window = true;
        else if (arg == "--plugin" || arg == "--input" || arg == "--output" || arg == "--load-state"
                 || arg == "--save-state" || arg == "--load-chunk" || arg == "--save-chunk" || arg == "--screenshot"
                 || arg == "--start-when" || arg == "--end-when")
        {
            if (! needValue (value))
                return arg + " needs a path";
            // The last arm catches --save-chunk by elimination. A new path option added to the
            // condition above also needs an arm here, or its path would land in saveChunk.
            auto& target = arg == "--plugin" ? plugin
                         : arg == "--input"  ? input
                         : arg == "--output" ? output
                         : arg == "--load-state" ? loadState
                         : arg == "--save-state" ? saveState
                         : arg == "--load-chunk" ? loadChunk
                         : arg == "--screenshot" ? screenshot
                         : arg == "--start-when" ? startWhen
                         : arg == "--end-when" ? endWhen
                                                 : saveChunk;
            target = toFile (value);
        }
        else if (arg == "--layout")
        {
            if (! needValue (value))
                return "--layout needs IN/OUT";
            // For "mono/stereo" the two sides give 1 and 2. A second slash stays in the right-hand
            // part, so "2/2/2" leaves "2/2", which channelsOf refuses.
            inputChannels = channelsOf (value.upToFirstOccurrenceOf ("/", false, false));
            outputChannels = channelsOf (value.fromFirstOccurrenceOf ("/", false, false));
            if (! value.contains ("/") || inputChannels < 0 || outputChannels < 0)
                return "bad layout: " + value;
        }
        else if (arg == "--rate")
        {
            // Text with no leading number converts to 0 and is therefore refused by the same test
            // as zero.
            if (! needValue (value) || value.getDoubleValue() <= 0.0)
                return "--rate needs a positive number";
            sampleRate = value.getDoubleValue();
        }
        else if (arg == "--block")
        {
            if (! needValue (value) || value.getIntValue() <= 0 || value.getIntValue() > 65536)
                return "--block needs a size from 1 to 65536";
            blockSize = value.getIntValue();
        }
        else if (arg == "--signal")
        {
            if (! needValue (value))
                return "--signal needs a kind";
            signal = value;
        }
        else if (arg == "--seconds")
        {
            if (! needValue (value) || value.getDoubleValue() <= 0.0)
                return "--seconds needs a positive number";
            seconds = value.getDoubleValue();
        }
        else if (arg == "--tail")
        {
            juce::int64 n = 0;
            if (! needValue (value) || ! parseInt64 (value, n))
                return "--tail needs a sample count";
            tail = n;
        }
        else if (arg == "--bits")
        {
            // Comparing the text rather than a number means that only these exact spellings pass,
            // so the conversion below can yield nothing but 16, 24 or 32.
            if (! needValue (value) || (value != "16" && value != "24" && value != "32"))
                return "--bits needs 16, 24 or 32";
            bits = value.getIntValue();
        }
        else if (arg == "--transport")
        {
            if (! needValue (value))
                return "--transport needs a script";
            // Each item is SAMPLE:ACTION. "0:play,48000:stop" gives two events, and "96000:play@0"
            // gives one at sample 96000 with position 0. An empty item, as in "0:play,,5:stop",
            // has no sample number and fails the whole option.
            for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
            {
                TransportEvent event;
                const auto what = item.fromFirstOccurrenceOf (":", false, false).trim();
                if (! parseInt64 (item.upToFirstOccurrenceOf (":", false, false), event.atSample))
                    return "bad transport event: " + item;
                if (what == "stop")
                    event.playing = false;
                else if (what == "play")
                    event.playing = true;
                else if (what.startsWith ("play@"))
                {
                    juce::int64 position = 0;
                    if (! parseInt64 (what.fromFirstOccurrenceOf ("@", false, false), position))
                        return "bad transport event: " + item;
                    event.position = position;
                }
                else
                    return "bad transport event: " + item;
                transport.push_back (event);
            }
        }
        else if (arg == "--bypass")
        {
            if (! needValue (value))
                return "--bypass needs on, off or a script";
            // The plain words are shorthand for a script with one event at sample 0, so "on"
            // stores the same as "0:on".
            if (value == "on" || value == "off")
                bypass.push_back ({ 0, value == "on" });
            else
                for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
                {
                    BypassEvent event;
                    const auto what = item.fromFirstOccurrenceOf (":", false, false).trim();
                    if (! parseInt64 (item.upToFirstOccurrenceOf (":", false, false), event.atSample)
                        || (what != "on" && what != "off"))
                        return "bad bypass event: " + item;
                    event.bypassed = what == "on";
                    bypass.push_back (event);
                }
        }
        else if (arg == "--audio-stop")
        {
            if (! needValue (value))
                return "--audio-stop needs a script";
            for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
            {
                const auto parts = juce::StringArray::fromTokens (item, ":", "");
                AudioStop stop;
                // The part count is tested first so that the later tests can rely on a sample and
                // a duration being there. "48000:200" and "48000:200:pace" both pass; a lone
                // "48000" doesn't.
                if (parts.size() < 2 || parts.size() > 3 || ! parseInt64 (parts[0], stop.atSample)
                    || ! parts[1].trim().containsOnly ("0123456789") || parts[1].trim().isEmpty())
                    return "bad audio stop: " + item;
                stop.ms = parts[1].trim().getIntValue();
                if (parts.size() == 3 && parts[2].trim() != "catch-up" && parts[2].trim() != "pace")
                    return "bad audio stop: " + item;
                // Leaving out the third part means catch-up; only an explicit "pace" turns it off.
                stop.catchUp = parts.size() < 3 || parts[2].trim() == "catch-up";
                audioStops.push_back (stop);
            }
        }
        else if (arg == "--set")
        {
            if (! needValue (value) || ! value.contains ("="))
                return "--set needs KEY=VALUE";
            // Splits at the last equals sign, so a key may contain one but a value can't:
            // "a=b=0.5" sets key "a=b" to "0.5". An empty value, as in "gain=", is let through
            // here.
            settings.push_back ({ value.upToLastOccurrenceOf ("=", false, false),
                                  value.fromLastOccurrenceOf ("=", false, false) });
        }
        else if (arg == "--connect-server")
        {
            juce::int64 n = 0;
            // Zero is allowed, and the upper bound keeps the cast to int below lossless.
            if (! needValue (value) || ! parseInt64 (value, n) || n > 1000)
                return "--connect-server needs a server number";
            connectServer = (int) n;
        }
        else if (arg == "--connect-timeout")
        {
            juce::int64 n = 0;
            if (! needValue (value) || ! parseInt64 (value, n) || n < 1 || n > 600000)
                return "--connect-timeout needs milliseconds from 1 to 600000";
            connectTimeoutMs = (int) n;
        }
        else if (arg == "--chunk-age")
        {
            juce::int64 n = 0;
            // parseInt64 knows no signs, so the minus is noted and cut off here and put back when
            // the result is stored: "-5000" is parsed as 5000 and kept as -5000. With no argument
            // left, value stays empty and the next test reports it.
            const bool negative = needValue (value) && value.trim().startsWithChar ('-');
            // The limit is 315,360,000,000 ms, ten years of 365 days, and applies in both
            // directions. The LL suffix makes the product 64-bit; it wouldn't fit in a 32-bit int.
            if (value.isEmpty() || ! parseInt64 (negative ? value.trim().substring (1) : value, n) || n > 10LL * 365 * 86400000)
                return "--chunk-age needs milliseconds";
            chunkAge = negative ? -n : n;
        }
        else if (arg == "--wait-connected")
        {
            juce::int64 n = 0;
            if (! needValue (value) || ! parseInt64 (value, n) || n < 1 || n > 600000)
                return "--wait-connected needs milliseconds from 1 to 600000";
            waitConnectedMs = (int) n;
        }
        else if (arg == "--rack")
        {
            if (! needValue (value))
                return "--rack needs L:R rows";
            for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
            {
                juce::int64 left = 0, right = 0;
                // "1:2,3:4" gives the rows (1, 2) and (3, 4), in the order written. A row without
                // a colon leaves the right side empty and is refused, and the bounds make both
                // casts to int lossless.
                if (! parseInt64 (item.upToFirstOccurrenceOf (":", false, false), left)
                    || ! parseInt64 (item.fromFirstOccurrenceOf (":", false, false), right) || left > 1000000
                    || right > 1000000)
                    return "bad rack row: " + item;
                rack.emplace_back ((int) left, (int) right);
            }
        }
        else if (arg == "--help" || arg == "-h")
            return usage();
        else
            return "unknown option: " + arg;
    }

    // A default-constructed File stands for a path that wasn't given, here and in the checks that
    // follow.
    if (plugin == juce::File())
        return "--plugin is required";
    if (input != juce::File() && signal.isNotEmpty())
        return "give --input or --signal, not both";
    if (! wantsPlayback() && (output != juce::File() || ! transport.empty()))
        return "--output and --transport need --input or --signal";
    if (connectServer && ! wantsPlayback())
        return "--connect-server needs --input or --signal";
    if (chunkAge && loadChunk == juce::File())
        return "--chunk-age needs --load-chunk";
    if (waitConnectedMs && connectServer)
        return "give --wait-connected or --connect-server, not both";
    if (screenshot != juce::File() && ! window)
        return "--screenshot needs --window";
    if ((startWhen != juce::File() || endWhen != juce::File()) && (! window || ! wantsPlayback()))
        return "--start-when and --end-when need --window and --input or --signal";
    // Window mode implies real time. This has to come before the --audio-stop check, so that
    // --window with --audio-stop passes without --realtime.
    if (window)
        realtime = true;
    if (! audioStops.empty() && ! realtime)
        return "--audio-stop needs --realtime";

    // Scripts may list events in any order. The stable sort keeps events for the same sample as
    // written, so "0:stop,0:play" still ends with play. The generic lambda serves all three lists
    // because each element type has atSample.
    const auto byTime = [] (const auto& a, const auto& b) { return a.atSample < b.atSample; };
    std::stable_sort (transport.begin(), transport.end(), byTime);
    std::stable_sort (bypass.begin(), bypass.end(), byTime);
    std::stable_sort (audioStops.begin(), audioStops.end(), byTime);
    return {};
}

// Returned by parse for --help through the same string as an error, so a caller sees a non-empty
// result there too. The text isn't derived from the option branches and has to be kept in step
// with them by hand.
juce::String HostOptions::usage()
{
    return "usage: headless-host --plugin BUNDLE [--list] [--show-state] [--layout IN/OUT] [--rate HZ] [--block N]"
           " [--input FILE.wav | --signal KIND[:A[:B]] [--seconds S]] [--tail N] [--output FILE.wav]"
           " [--bits 16|24|32] [--realtime] [--window [--screenshot FILE.png] [--start-when FILE] [--end-when FILE]] [--transport SCRIPT] [--bypass on|off|SCRIPT] [--audio-stop SCRIPT]"
           " [--set KEY=VALUE]... [--load-state FILE] [--save-state FILE]"
           " [--load-chunk FILE [--chunk-age MS]] [--save-chunk FILE] [--wait-connected MS]"
           " [--connect-server N [--rack L:R,...] [--connect-timeout MS]]";
}
