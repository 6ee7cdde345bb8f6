#pragma once
// Temporary stand-in: the codec kinds only, until the codecs are merged.

enum CodecType : int
{
    FLAC = 0,
    OPUS = 1
};

enum CodecBitDepth : int
{
    BIT_DEPTH_16 = 16,
    BIT_DEPTH_24 = 24
};

enum CodecBitRate : int
{
    BIT_RATE_128K = 128000,
    BIT_RATE_256K = 256000,
    BIT_RATE_512K = 512000,
    BIT_RATE_LOSSLESS = 512001
};
