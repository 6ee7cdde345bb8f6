#pragma once

#include "codec/BaseDecoder.h"

#include <vector>

struct OpusDecoder;

/** Mono Opus decoder. The first 312 samples it decodes after it is made (the encoder's look-ahead)
    never reach the caller. A packet that libopus rejects, or an empty one, gives no samples; the
    first of a run of such packets is logged. No lock: one caller at a time. Owned by its Codec. */
class OpusDec : public BaseDecoder
{
public:
    // [any]
    /** Throws "OPUS, initialization error: " with the library's text when libopus refuses the rate. */
    explicit OpusDec (double sampleRate);
    ~OpusDec() override;

    // [any] one caller at a time
    void Decode (const char* data, int length, std::vector<float>& out) override;
    void Decode (const char* data, int length, std::vector<double>& out) override;

    static constexpr int initialSkip = 312;
    static constexpr int maxFrameSamples = 5760;

private:
    void noteBadPacket (const char* reason);

    int skipSamples = initialSkip;
    std::vector<float> decodeBuffer;
    std::vector<float> scratch;
    OpusDecoder* decoder = nullptr;
    bool lastPacketBad = false;
};
