#pragma once

namespace audioserver
{
/** The codec of one connection's audio, as the client's last SET_CODEC gave it. A value type. */
struct CodecSettings
{
    static constexpr int flac = 0;
    static constexpr int opus = 1;

    int codecType = flac;
    int bitDepth = 24;
    int bitRate = 512001;
    double sampleRate = 48000.0;
};
} // namespace audioserver
