/*
 * Converts fault descriptions between their text form and FaultSpec. One table of names serves
 * both directions: parse() looks up the part before '@' in it, and nameOf(), which describe()
 * builds on, searches it by kind. Message types go through MessageNames. parse() returns a
 * complete spec or throws, so a caller never receives a half-read one.
 */
#include "FaultSpec.h"

#include "MessageNames.h"

#include <stdexcept>

namespace audioserver
{
namespace
{
struct KindName
{
    FaultSpec::Kind kind;
    const char* name;
};

// Searched from the start, so the order need not follow the enum. A kind without a row could not
// be parsed and would be named "?".
constexpr KindName kindNames[] {
    { FaultSpec::Kind::silent, "silent" },
    { FaultSpec::Kind::stopReading, "stop-reading" },
    { FaultSpec::Kind::closeMidFrame, "close-mid-frame" },
    { FaultSpec::Kind::badMagic, "bad-magic" },
    { FaultSpec::Kind::cutHeader, "cut-header" },
    { FaultSpec::Kind::close, "close" },
    { FaultSpec::Kind::garbage, "garbage" },
    { FaultSpec::Kind::hugeLength, "huge-length" },
    { FaultSpec::Kind::negativeLength, "negative-length" },
    { FaultSpec::Kind::badProtobuf, "bad-protobuf" },
    { FaultSpec::Kind::unhandledType, "unhandled-type" },
    { FaultSpec::Kind::unknownType, "unknown-type" },
    { FaultSpec::Kind::invalidUtf8, "invalid-utf8" },
    { FaultSpec::Kind::corruptAudio, "corrupt-audio" },
    { FaultSpec::Kind::badChannel, "bad-channel" },
    { FaultSpec::Kind::badUnit, "bad-unit" },
    { FaultSpec::Kind::badIndicator, "bad-indicator" },
    { FaultSpec::Kind::nanMeter, "nan-meter" },
    { FaultSpec::Kind::infMeter, "inf-meter" },
    { FaultSpec::Kind::nanQueue, "nan-queue" },
    { FaultSpec::Kind::infQueue, "inf-queue" },
    { FaultSpec::Kind::nanStatus, "nan-status" },
    { FaultSpec::Kind::oversizedFlac, "oversized-flac" },
    { FaultSpec::Kind::corruptOpus, "corrupt-opus" },
    { FaultSpec::Kind::flood, "flood" },
    { FaultSpec::Kind::beyondStream, "beyond-stream" },
    { FaultSpec::Kind::audioBeforeCodec, "audio-before-codec" },
};
} // namespace

const char* FaultSpec::nameOf (Kind kind)
{
    for (const auto& k : kindNames)
        if (k.kind == kind)
            return k.name;
    return "?";
}

FaultSpec FaultSpec::parse (const std::string& text)
{
    FaultSpec spec;
    const auto at = text.find ('@');
    // Without '@', at is npos and substr() takes the whole text.
    const auto kindText = text.substr (0, at);

    bool found = false;
    for (const auto& k : kindNames)
        if (kindText == k.name)
        {
            spec.kind = k.kind;
            found = true;
        }
    if (! found)
        throw std::invalid_argument ("unknown fault kind: " + kindText);

    if (at == std::string::npos)
        return spec;

    auto trigger = text.substr (at + 1);
    const auto colon = trigger.find (':');
    // For "close@AUDIO_START:3" the trigger is cut into the count "3" and the type "AUDIO_START";
    // without a colon the count stays 1.
    if (colon != std::string::npos)
    {
        const auto countText = trigger.substr (colon + 1);
        try
        {
            size_t used = 0;
            spec.triggerCount = std::stoi (countText, &used);
            // std::stoi stops at the first character it cannot use: "3x" gives 3 with used at 1 of
            // 2, and is refused here. This throw and those of std::stoi end in the same message
            // below.
            if (used != countText.size() || spec.triggerCount < 1)
                throw std::invalid_argument (countText);
        }
        catch (const std::exception&)
        {
            throw std::invalid_argument ("bad fault trigger count: " + countText);
        }
        trigger = trigger.substr (0, colon);
    }

    spec.triggerType = MessageNames::typeOf (trigger);
    if (spec.triggerType < 0)
        throw std::invalid_argument ("unknown message type in fault trigger: " + trigger);
    return spec;
}

std::string FaultSpec::describe() const
{
    std::string s = nameOf (kind);
    // The count is written even when it was left out of the input, so "close@AUDIO_START" comes
    // back with ":1".
    if (triggerType >= 0)
        s += "@" + MessageNames::nameOf (triggerType) + ":" + std::to_string (triggerCount);
    return s;
}
} // namespace audioserver
