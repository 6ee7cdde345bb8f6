#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The host parameters of the nine rack slots: for each slot In/Out, Mix, Link, M/S, Gain Left,
    Gain Right and Gain Link, and the table of their ids by slot.

    A parameter of slot n is named by its word followed by n ("Gain Left 3"); its id is the name
    with every blank replaced by an underscore ("Gain_Left_3"), so every id ends in its slot.

    Ownership: no instances. The parameters belong to each plug-in instance's parameter store;
    the id table is one constant table for the process, built during static initialisation and
    never changed, since the ids are the same for every instance. */
class PanelParams
{
public:
    static constexpr int numSlots = 9;
    static constexpr int paramsPerSlot = 7;

    /** One slot's parameter ids. */
    struct AudioParamIds
    {
        juce::String inOut, mix, link, ms, gainLeft, gainRight, gainLink;
    };

    /** The ids of slots 0 to 8, indexed by slot. [any] (read-only) */
    static const std::vector<AudioParamIds> audioParamIds;

    /** Whether the slot has parameters (0 to 8). [any] */
    static bool isSlot (int slot) noexcept { return slot >= 0 && slot < (int) audioParamIds.size(); }

    /** Creates the 63 slot parameters in the store, slot 0's seven first, in the order of
        AudioParamIds. Called once per plug-in instance, before any equipment parameter.
        [the thread that constructs the processor] */
    static void createParameters (juce::AudioProcessorValueTreeState& treeState);

    /** The id of a slot parameter built from its word ("Gain Left ") and slot. [any] */
    static juce::String makeId (const juce::String& word, int slot);

    /** The words of the seven parameters, each with its trailing blank, in creation order. */
    static const char* const words[paramsPerSlot];

    PanelParams() = delete;
};
