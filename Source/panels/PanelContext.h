#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Session;
class ParameterRegistry;
class ControlKeeper;

/** What a unit's panel is given when it is built: the Session it talks to, and the plug-in
    instance's parameter store, the registry of every unit's host parameters and the keeper that
    sends their changes to the server. The editor takes one from its processor and hands it down
    the rack to every panel; a panel never looks for them itself.

    Any member may be null (a panel drawn without a plug-in instance, as the panel tests and
    benches draw them): the panel then has no parameters and sends nothing. Nothing is owned;
    all of it outlives every panel. [message] */
struct PanelContext
{
    Session* session = nullptr;
    juce::AudioProcessorValueTreeState* store = nullptr;
    const ParameterRegistry* registry = nullptr;
    ControlKeeper* keeper = nullptr;
};
