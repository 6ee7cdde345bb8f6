#pragma once

#include "HostOptions.h"
#include "HostWindow.h"
#include "PluginStateChunk.h"
#include "SignalSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** Loads one VST3 bundle with the framework's hosting and does what the options ask, in this
    order: restore state (the host's, then the plug-in's own block, then a fresh rack), wait for
    a connection, set parameters, list, show the state, play, save state. Every result is printed as a
    machine-readable line (HostOutput). Owned by main(); everything runs on the message thread,
    which also plays the blocks. */
class HeadlessHost
{
public:
    explicit HeadlessHost (const HostOptions& options);
    ~HeadlessHost();

    /** Runs the whole job; returns the process exit code (0 on success). */
    int run();

private:
    bool openSource();
    bool openWindow();
    bool closeWindow();
    bool load();
    bool applyLayout();
    bool restoreState();
    bool applySettings();
    void list();
    bool play();
    bool restoreChunk();
    bool loadFreshState (std::optional<int> server);
    bool connectToServer();
    bool waitForConnection (int timeoutMs);
    std::optional<bool> readConnected();
    bool readPluginState (PluginStateChunk& chunk);
    static bool parsePluginState (const juce::MemoryBlock& data, PluginStateChunk& chunk);
    void showState();
    bool saveState();

    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;
    static void pumpMessages (int milliseconds);

    const HostOptions& options;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<SignalSource> source;
    std::unique_ptr<HostWindow> window; // window mode: the editor, open for the length of the job
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE (HeadlessHost)
};
