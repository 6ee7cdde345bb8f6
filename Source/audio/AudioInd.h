#pragma once

/** The meter values of one rack slot, as the server last reported them with the audio: linear
    levels of the left and right channel and their clip indications. All zero when made.

    A plain value, copied out whole; the Session keeps one per slot in its audioIndicators map. */
struct AudioInd
{
    float left = 0.0f;
    float right = 0.0f;
    bool leftClip = false;
    bool rightClip = false;
};
