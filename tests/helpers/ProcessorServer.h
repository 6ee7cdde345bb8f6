#pragma once

#include "helpers/AudioServerProcess.h"
#include "helpers/LogCapture.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/ServerSession.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/SlowBuild.h"
#include "panels/ControlKeeper.h"
#include "processor/MainProcessor.h"
#include "params/StateKeys.h"
#include "protocol/Sender.h"
#include "session/Equip.h"

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessivar::test
{
/** The plug-in's own processor (its parameter store, registry, control keeper and Session)
    beside a stand-in audio server started with the given arguments, with the log captured.
    The fixture of the panel tests: connect() reaches the stand-in, putInRack() writes the rack
    configuration, and the stand-in's record shows what reached the server. The server stops
    with the fixture. */
struct ProcessorServer
{
    explicit ProcessorServer (std::vector<std::string> serverArgs = {})
        : server (std::move (serverArgs)), processor ((keepWebServiceLocal(), juce::PluginHostType::UnknownHost))
    {
        juce::Logger::setCurrentLogger (&log); // in place of the Session's own log
    }

    Session& session() { return processor.getSession(); }
    PanelContext context() { return processor.getPanelContext(); }
    juce::AudioProcessorValueTreeState& store() { return processor.getParameterStore(); }
    const ParameterRegistry& registry() { return processor.getParameterRegistry(); }

    /** Opens the connection (in place of the sign-in) and waits until it is granted and the
        handler that granted it has finished. */
    bool connect()
    {
        const bool reached = session().connectToSocket ("127.0.0.1", server.getPort(), 3000)
                             && pumpUntil ([&] { return session().getConnectionState() == Session::connected; });
        drain();
        return reached;
    }

    /** Waits until every handler posted so far has run on the Session thread. */
    void drain()
    {
        // The flag outlives this call: on a slow run the handler may still come after the wait.
        auto done = std::make_shared<std::atomic<bool>> (false);
        session().post ([done] { *done = true; });
        waitUntil ([&] { return done->load(); }, 30000);
    }

    /** Closes the connection once the Sender has written what it holds. */
    void disconnect()
    {
        if (auto sender = session().getSender())
            waitUntil ([&] { return sender->getQueueSize() == 0; }, 2000);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        session().disconnect();
    }

    /** Writes the rack configuration: one position per pair of equipment ids. While connected,
        the units that enter the rack send each of their controls once; unless told otherwise
        this waits for those and marks the record after them (markRecords), so that a test sees
        only what its own actions sent. */
    void putInRack (const std::vector<std::pair<int, int>>& rows, bool markAfterEntries = true)
    {
        {
            const juce::ScopedLock sl (session().rackLock);
            auto rack = store().state.getOrCreateChildWithName (StateKeys::rack, nullptr);
            rack.removeAllChildren (nullptr);
            for (size_t i = 0; i < rows.size(); ++i)
            {
                juce::ValueTree pos ("pos" + juce::String ((int) i));
                pos.setProperty (StateKeys::left, rows[i].first, nullptr);
                pos.setProperty (StateKeys::right, rows[i].second, nullptr);
                rack.appendChild (pos, nullptr);
            }
        }
        if (markAfterEntries && session().getConnectionState() == Session::connected)
            settleAndMark();
    }

    /** Waits until the control keeper has flushed and the stand-in's record has stopped
        growing, then marks the record. */
    void settleAndMark()
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
        size_t seen = server.allRecordLines().size();
        waitUntil ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
            const auto* keeper = processor.getControlKeeper();
            const auto sender = session().getSender();
            const size_t now = server.allRecordLines().size();
            const bool still = now == seen && (keeper == nullptr || ! keeper->isFlushArmed())
                               && (sender == nullptr || sender->getQueueSize() == 0);
            seen = now;
            return still;
        }, scaledMs (5000));
        markRecords();
    }

    /** The unit record of an equipment id, or null. */
    std::shared_ptr<Equip> unit (int equipId)
    {
        const auto list = session().getEquipList();
        const auto it = list.find (equipId);
        return it == list.end() ? nullptr : it->second;
    }

    /** A parameter of a unit by its control id. */
    juce::RangedAudioParameter* param (const juce::String& unitKey, int control)
    {
        return registry().getEquipParams (unitKey).at ((size_t) control);
    }

    /** A parameter's value in its own range. */
    float plainValue (const juce::String& unitKey, int control)
    {
        auto* p = param (unitKey, control);
        return p->convertFrom0to1 (p->getValue());
    }

    /** Sets a parameter as host automation does, on the calling thread. */
    static void automate (juce::RangedAudioParameter* p, float normalised) { p->setValueNotifyingHost (normalised); }

    /** The SET_CONTROL records of one unit (any unit for -1; and one control, unless -1), after
        the record's mark. */
    std::vector<std::string> controlRecords (int equipId, int control = -1)
    {
        std::vector<std::string> fragments { "\"type\":\"SET_CONTROL\"" };
        if (equipId >= 0)
            fragments.push_back ("\"equip_id\":" + std::to_string (equipId) + ",");
        if (control >= 0)
            fragments.push_back ("\"ctrl_id\":" + std::to_string (control) + ",");
        return server.recordLinesWith (fragments);
    }

    /** Waits until at least `count` SET_CONTROL records of the unit came after the mark. */
    bool waitForControls (int equipId, size_t count, int timeoutMs = scaledMs (5000))
    {
        return waitUntil ([&] { return controlRecords (equipId).size() >= count; }, timeoutMs);
    }

    /** Later look-ups of the record see only what was written after this call. */
    void markRecords() { server.markRecord(); }

    /** A number field of a record line ("value", "t_ms", "ctrl_id"). */
    static double field (const std::string& line, const std::string& name)
    {
        std::smatch m;
        const std::regex re ("\"" + name + "\":(-?[0-9.eE+-]+)");
        return std::regex_search (line, m, re) ? std::stod (m[1]) : -1.0;
    }

    LogCapture log; // outlives the processor, whose threads log until it is gone
    AudioServerProcess server;
    MainProcessor processor;
};
} // namespace tessivar::test
