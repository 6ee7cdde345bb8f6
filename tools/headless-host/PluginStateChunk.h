#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Opens the state that the framework's VST3 hosting gives for a JUCE plug-in down to the
    plug-in's own XML, and builds the state again around an edited copy of it.

    The layers, outside in: the host's "VST3PluginState" XML (in the framework's binary XML
    form) whose "IComponent" child holds the component's stream in Base64; that stream is the
    VST2-compatible form the plug-in writes ("VstW" header, then a "CcnK"/"FBCh" bank block of
    160 bytes whose size fields cover the chunk); the chunk is the plug-in's binary XML ("VC2!",
    length, text, terminating zero) followed by the framework's private data, which is kept as it
    is. A stream without the VST2 layer (the chunk alone) is handled too.

    A value type; used on the message thread. */
class PluginStateChunk
{
public:
    /** Parses a host state. Returns an error text, or empty. */
    juce::String parse (const juce::MemoryBlock& hostState);

    /** The plug-in's own state (valid after a successful parse). */
    juce::XmlElement* getPluginXml() const noexcept { return pluginXml.get(); }

    /** The plug-in's own block as it was parsed: "VC2!", length, XML text, terminating zero. */
    const juce::MemoryBlock& getPluginBlock() const noexcept { return pluginBlock; }

    /** Puts these bytes, unchecked, in place of the plug-in's block: build() then hands them over
        instead of the XML (tests give the plug-in damaged or crafted blocks this way). */
    void replacePluginBlock (const juce::MemoryBlock& bytes);

    /** The host state again, with the (edited) plug-in XML, or the replacement block, in place of
        the old one. */
    juce::MemoryBlock build() const;

private:
    std::unique_ptr<juce::XmlElement> hostXml;
    std::unique_ptr<juce::XmlElement> pluginXml;
    juce::MemoryBlock streamHead;  // "VstW" header and bank block, or empty
    juce::MemoryBlock chunkTail;   // the framework's private data after the plug-in's XML
    juce::MemoryBlock pluginBlock; // as parsed, or the replacement
    bool blockReplaced = false;
};
