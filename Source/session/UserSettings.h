#pragma once
// Temporary stand-in for the user settings, until the settings class is merged: defaults in
// memory, nothing read or written.

#include <juce_data_structures/juce_data_structures.h>

#include "session/Codec.h"

class UserSettings
{
public:
    enum DelaySize { DELAY_150 = 1, DELAY_340, DELAY_600, DELAY_1000, DELAY_1200, DELAY_1800, DELAY_2500 };
    enum Format { FORMAT_1 = 1, FORMAT_2, FORMAT_3, FORMAT_4, FORMAT_5, FORMAT_6, FORMAT_7, FORMAT_8, FORMAT_9, FORMAT_10, FORMAT_11 };

    UserSettings()
    {
        settingsTree.setProperty ("email", "", nullptr);
        settingsTree.setProperty ("delaySize", 6, nullptr);
        settingsTree.setProperty ("password", "", nullptr);
        settingsTree.setProperty ("server", 0, nullptr);
        settingsTree.setProperty ("format", 11, nullptr);
        settingsTree.setProperty ("logToFile", "no", nullptr);
        settingsTree.setProperty ("logFileName", "", nullptr);
        settingsTree.setProperty ("enableIdleTimeout", "yes", nullptr);
        settingsTree.setProperty ("userTimeout", 3, nullptr);
        settingsTree.setProperty ("cleanShutdown", "yes", nullptr);
        userTree.appendChild (settingsTree, nullptr);
    }

    void saveFile() { ++saves; }

    void getFormat (double& rate, CodecType& type, CodecBitDepth& depth, CodecBitRate& bitRate)
    {
        const int f = (int) settingsTree["format"];
        rate = 48000.0;
        type = f >= 9 && f <= 11 ? OPUS : FLAC;
        depth = f >= 5 && f <= 8 ? BIT_DEPTH_16 : BIT_DEPTH_24;
        bitRate = f == 9 ? BIT_RATE_512K : f == 10 ? BIT_RATE_256K : f == 11 ? BIT_RATE_128K : BIT_RATE_LOSSLESS;
        if (f == 1 || f == 5) rate = 44100.0;
        if (f == 3 || f == 7) rate = 88200.0;
        if (f == 4 || f == 8) rate = 96000.0;
    }

    static double getDelayMs (int delaySize)
    {
        static const double table[] = { 150, 340, 600, 1000, 1200, 1800, 2500 };
        return delaySize >= 1 && delaySize <= 7 ? table[delaySize - 1] : 1200.0;
    }

    juce::ValueTree userTree = juce::ValueTree (juce::Identifier ("user"));
    juce::ValueTree settingsTree = juce::ValueTree (juce::Identifier ("settings"));
    int saves = 0;
};
