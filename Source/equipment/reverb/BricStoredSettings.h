#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/reverb/BricProgramBlocks.h"

/** The reverb unit's stored settings: its host parameters, read and written by setting name
    ("Reverb Time", "Wet Mix    " with its four blanks), always under the names that begin
    "BRIC_M7_1: ", and the two program blocks as they follow from them.

    A write is the host's ordinary notifying set inside a change gesture, so the host, the
    controls bound to the parameter, the reverb road and the store's saved state all hear of it.

    @code
    BricStoredSettings::set (store, "Audio Format", 2);
    BricStoredSettings::buildSystemBlock (blocks, store);   // system data byte 5 = 2, flag set
    @endcode

    [message] writes and block builds; reads are [any]. */
namespace BricStoredSettings
{
/** The parameter id of a setting: "BRIC_M7_1: " + name with every blank replaced by '_'. */
juce::String idOf (const juce::String& settingName);

/** The setting's parameter, or null when the store has none under that name. */
juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState& store, const juce::String& settingName);

/** The stored value in the parameter's own range; 0 for a name without a parameter. */
int get (juce::AudioProcessorValueTreeState& store, const juce::String& settingName);
int get (juce::AudioProcessorValueTreeState& store, BricSetting setting);

/** Stores value, limited to the parameter's range, with a notifying set inside a change
    gesture; nothing for a name without a parameter. */
void set (juce::AudioProcessorValueTreeState& store, const juce::String& settingName, int value);
void set (juce::AudioProcessorValueTreeState& store, BricSetting setting, int value);

/** Writes the stored Wet Mix, Dry Mix and Audio Format into the system block (setting its flag). */
void buildSystemBlock (BricProgramBlocks& blocks, juce::AudioProcessorValueTreeState& store);

/** Loads the stored factory program's known bytes over the preset block and writes the eighteen
    stored preset settings over them (setting its flag). A program whose settings the table lacks
    gives its name field and fixed bytes; the stored settings fill the rest, so nothing unknown
    is sent. */
void buildPresetBlock (BricProgramBlocks& blocks, juce::AudioProcessorValueTreeState& store);
} // namespace BricStoredSettings
