#pragma once

#include "ClientAudioMsgs.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tessivar::test
{
/** The payload of a granted CONN_RSP naming units 1 to numUnits (all "UA_1176") and numChains
    chains of one stereo row each: a small reply that asks the client for a great deal. */
inline juce::MemoryBlock grantWith (int numUnits, int numChains)
{
    ClientAudio::msg_base m;
    m.set_msg_type (ClientAudio::msg_base::CONN_RSP);
    auto& rsp = *m.mutable_conn_rsp();
    rsp.set_granted (true);
    for (int id = 1; id <= numUnits; ++id)
    {
        auto& unit = *rsp.add_equip();
        unit.set_equip_id (id);
        unit.set_model ("UA_1176");
    }
    for (int c = 0; c < numChains; ++c)
    {
        auto& chain = *rsp.add_chains();
        chain.set_chain_id (c);
        auto& row = *chain.add_rows();
        row.set_left_id (1 + c % std::max (1, numUnits));
        row.set_right_id (row.left_id());
    }
    const auto bytes = m.SerializeAsString();
    return { bytes.data(), bytes.size() };
}
} // namespace tessivar::test
