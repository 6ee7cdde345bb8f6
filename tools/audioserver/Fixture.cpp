#include "Fixture.h"

namespace audioserver
{
namespace
{
using Kind = UnitProcessing::Kind;

struct Row
{
    const char* model;
    const char* shortName;
    const char* longName;
    const char* category;
    int equipId, channels, indicators;
    const char* manufacturer;
    UnitProcessing processing;
    double minPerCredit;
    bool available, reserved, usedElsewhere;
};

// Prices are minutes per credit: 2.0 costs 30 credits an hour; 0 is free of charge.
const Row unitRows[] {
    { "UA_1176", "UA_1176_1", "UA 1176LN", "Compressor", 11, 2, 2, "Universal Audio", { Kind::softClip, 6.0f }, 2.0, true, false, false },
    { "PU_EQP1A", "PU_EQP1A_1", "Pultec EQP-1A", "EQ", 12, 1, 0, "Pulse Techniques", { Kind::gain, -6.0f }, 0.0, true, false, false },
    { "NEVE_1057", "NEVE_1057_1", "Neve 1057", "Preamp EQ", 13, 1, 0, "Neve", { Kind::gain, 6.0f }, 4.0, true, false, false },
    { "EL_DIST", "EL_DIST_1", "Elysia Distressor", "Compressor", 14, 2, 1, "Empirical Labs", { Kind::softClip, 12.0f }, 1.5, true, true, false },
    { "PU_EQP1A", "PU_EQP1A_2", "Pultec EQP-1A (2)", "EQ", 15, 1, 0, "Pulse Techniques", { Kind::gain, -3.0f }, 0.0, true, false, false },
    { "UA_LA2A", "UA_LA2A_1", "Teletronix LA-2A", "Compressor", 16, 1, 1, "Universal Audio", { Kind::softClip, 3.0f }, 3.0, true, false, false },
    { "TT_CL1B", "TT_CL1B_1", "Tube-Tech CL 1B", "Compressor", 17, 1, 2, "Tube-Tech", { Kind::gain, 0.0f }, 2.5, false, false, false },
    { "SSL_GCOMP", "SSL_GCOMP_1", "SSL G Bus Compressor", "Compressor", 18, 2, 1, "Solid State Logic", { Kind::softClip, 2.0f }, 1.0, true, false, true },
    { "ZZ_PROTO", "ZZ_PROTO_1", "Prototype unit", "Compressor EQ", 90, 2, 0, "Stand-in Works", { Kind::gain, 0.0f }, 0.0, true, false, false },
};
} // namespace

const Fixture& Fixture::standard()
{
    static const Fixture fixture = [] {
        Fixture f;
        for (const auto& r : unitRows)
        {
            Unit u;
            u.model = r.model;
            u.shortName = r.shortName;
            u.longName = r.longName;
            u.category = r.category;
            u.converter = "Stand-in AD/DA";
            u.format = "500";
            u.equipId = r.equipId;
            u.numChannels = r.channels;
            u.numIndicators = r.indicators;
            u.manufacturer = r.manufacturer;
            u.processing = r.processing;
            u.minPerCredit = r.minPerCredit;
            u.available = r.available;
            u.reserved = r.reserved;
            u.usedElsewhere = r.usedElsewhere;
            if (u.reserved)
                u.reservations = { { 5, 65 }, { 180, 240 } };
            f.units.push_back (u);
        }
        f.chains = {
            { 1, "Mix bus", "Compressor EQ", { { 11, 11 }, { 12, 13 } } },
            { 2, "Vocal", "Preamp Compressor", { { 13, 200 }, { 14, 14 } } },
            // Longer than the nine rows of a rack: the client keeps the first nine.
            { 3, "Long haul", "Compressor EQ",
              { { 12, 15 }, { 11, 11 }, { 13, 200 }, { 14, 14 }, { 16, 200 }, { 18, 18 }, { 12, 200 }, { 15, 200 },
                { 11, 11 }, { 13, 200 } } },
            // Starts with the unit whose model no client knows.
            { 4, "Prototype", "Compressor", { { 90, 90 }, { 11, 11 } } },
            // Starts with a unit the server no longer offers (id 77 is not in the list).
            { 5, "Retired", "EQ", { { 77, 77 }, { 12, 200 } } },
        };
        return f;
    }();
    return fixture;
}

const Fixture::Unit* Fixture::findUnit (int equipId) const
{
    for (const auto& u : units)
        if (u.equipId == equipId)
            return &u;
    return nullptr;
}

void Fixture::fill (ClientAudio::msg_conn_rsp& reply) const
{
    for (const auto& u : units)
    {
        auto* e = reply.add_equip();
        e->set_model (u.model);
        e->set_short_name (u.shortName);
        e->set_long_name (u.longName);
        e->set_category (u.category);
        e->set_converter (u.converter);
        e->set_format (u.format);
        e->set_equip_id (u.equipId);
        e->set_num_channels (u.numChannels);
        e->set_num_indicators (u.numIndicators);
        e->set_manufacturer (u.manufacturer);
        e->set_available (u.available);
    }
    for (const auto& c : chains)
    {
        auto* ci = reply.add_chains();
        ci->set_chain_id (c.chainId);
        ci->set_name (c.name);
        ci->set_category (c.category);
        for (const auto& [left, right] : c.rows)
        {
            auto* r = ci->add_rows();
            r->set_left_id (left);
            r->set_right_id (right);
        }
    }
}

void Fixture::fillStatus (const Unit& u, int64_t epochMs, ClientAudio::equip_status& status)
{
    status.set_equip_id (u.equipId);
    status.set_state (u.reserved ? ClientAudio::equip_status::STATE_RESERVED : ClientAudio::equip_status::STATE_FREE);
    status.set_min_per_credit (u.minPerCredit);
    for (const auto& r : u.reservations)
    {
        auto* res = status.add_reservations();
        res->set_start_ms (epochMs + (int64_t) r.startMinutes * 60000);
        res->set_end_ms (epochMs + (int64_t) r.endMinutes * 60000);
    }
}
} // namespace audioserver
