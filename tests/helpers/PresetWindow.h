#pragma once

#include "editor/EquipMenu.h"
#include "editor/MainEditor.h"
#include "editor/PresetTexts.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/ProcessorServer.h"
#include "settings/Paths.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessivar::test
{
/** Installs the stand-in artwork before anything else of a fixture is built: the Session reads
    the server list's images when it is made. */
struct PresetArtwork
{
    PresetArtwork() { installTestArtwork(); }
};

/** The plug-in's processor beside a stand-in audio server offering the rack-preset tests' units
    (tests/editor/units/rack-presets.txt), with the artwork installed first. installPresetFiles()
    puts the hand-written factory and user "presets.xml" of tests/editor/rack-presets/ where the
    window reads them; it must run before the first window of the process opens, since the
    process parses each pair of files once. Message thread only. */
struct PresetWindow : PresetArtwork, ProcessorServer
{
    static constexpr const char* serverName = "Stand-in Audio Server";

    PresetWindow()
        : ProcessorServer ({ "--units", (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/rack-presets.txt").toStdString() })
    {
    }

    static juce::File fixture (const char* kind)
    {
        return juce::File (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/rack-presets/" + kind + "/presets.xml");
    }

    /** Copies the fixture files over the factory and user preset files of the current roots. */
    static bool installPresetFiles()
    {
        bool ok = true;
        for (const auto& [kind, target] : { std::make_pair ("factory", Paths::getFactoryPresetsFile()),
                                            std::make_pair ("user", Paths::getUserPresetsFile()) })
        {
            target.getParentDirectory().createDirectory();
            ok = ok && fixture (kind).copyFileTo (target);
        }
        return ok;
    }

    std::unique_ptr<MainEditor> open()
    {
        return std::unique_ptr<MainEditor> (dynamic_cast<MainEditor*> (processor.createEditor()));
    }

    /** The rack's rows as they stand in "rack", under the rack lock. */
    std::vector<std::pair<int, int>> rackRows()
    {
        std::vector<std::pair<int, int>> rows;
        const juce::ScopedLock sl (session().rackLock);
        for (const auto& pos : store().state.getChildWithName (StateKeys::rack))
            rows.push_back ({ (int) pos.getProperty (StateKeys::left), (int) pos.getProperty (StateKeys::right) });
        return rows;
    }

    /** The strips' ids in rack order. */
    static std::vector<std::pair<int, int>> stripIds (const MainEditor& editor)
    {
        std::vector<std::pair<int, int>> ids;
        for (const auto& s : editor.strips)
            ids.push_back ({ s->getLeftEquipId(), s->getRightEquipId() });
        return ids;
    }

    /** How many CONFIGURE messages the stand-in has received so far. */
    size_t configures() const { return server.recordLinesWith ({ "\"dir\":\"in\"", "\"type\":\"CONFIGURE\"" }).size(); }

    /** The element with the name inside the server's rack presets of a document (its nth of that
        name, any depth, presets and categories alike), or null. */
    static juce::XmlElement* named (juce::XmlElement* root, const juce::String& name, int nth = 0)
    {
        juce::XmlElement* found = nullptr;
        std::function<void (juce::XmlElement*)> walk = [&] (juce::XmlElement* e)
        {
            for (auto* child : e->getChildIterator())
            {
                if (found != nullptr)
                    return;
                if (child->getStringAttribute (PresetText::name) == name && nth-- == 0)
                    found = child;
                else
                    walk (child);
            }
        };
        if (auto* server = EquipMenu::findServer (root, serverName))
            walk (server);
        return found;
    }
};
} // namespace tessivar::test
