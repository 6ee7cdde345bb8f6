#pragma once

#include "editor/MainEditor.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "helpers/ProcessorServer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessivar::test
{
/** Installs the stand-in artwork before anything else of a fixture is built: the Session reads
    the server list's images when it is made. */
struct ArtworkFirst
{
    ArtworkFirst() { installed = installTestArtwork(); }
    bool installed = false;
};

/** The plug-in's processor beside a stand-in audio server offering the window tests' units
    (tests/editor/units/window.txt: a dual-mono pair 5 and 7, a mono unit 6, a stereo unit 8),
    with the artwork installed first. open() makes the window as the host does; the server stops
    with the fixture. Message thread only. */
struct EditorWindow : ArtworkFirst, ProcessorServer
{
    static constexpr int pairLeft = 5, monoUnit = 6, pairRight = 7, stereoUnit = 8, unknownUnit = 9;

    static std::string unitsFile()
    {
        return (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/window.txt").toStdString();
    }

    /** The stand-in offers the units of the given file (tests/editor/units/...), the window
        tests' own by default. */
    explicit EditorWindow (std::string units = unitsFile()) : ProcessorServer ({ "--units", std::move (units) }) {}

    /** The window, as MainProcessor::createEditor makes it. */
    std::unique_ptr<MainEditor> open()
    {
        return std::unique_ptr<MainEditor> (dynamic_cast<MainEditor*> (processor.createEditor()));
    }

    /** Writes the rows and "selected" into "rack", under the rack lock. */
    void setRack (const std::vector<std::pair<int, int>>& rows, int selected)
    {
        putInRack (rows);
        const juce::ScopedLock sl (session().rackLock);
        store().state.getChildWithName (StateKeys::rack).setProperty (StateKeys::selected, selected, nullptr);
    }

    juce::ValueTree rack()
    {
        const juce::ScopedLock sl (session().rackLock);
        return store().state.getChildWithName (StateKeys::rack);
    }

    /** Broadcasts a text as the Session does and lets the window take it. */
    void broadcast (const char* text)
    {
        session().sendActionMessage (text);
        pumpMessages (30);
    }
};
} // namespace tessivar::test
