#include "Fixture.h"

namespace audioserver
{
namespace
{
using Kind = UnitProcessing::Kind;

Fixture::Unit unit (const char* model, const char* shortName, const char* longName, const char* category,
                    int equipId, int channels, int indicators, const char* manufacturer, UnitProcessing processing)
{
    Fixture::Unit u;
    u.model = model;
    u.shortName = shortName;
    u.longName = longName;
    u.category = category;
    u.converter = "Stand-in AD/DA";
    u.format = "500";
    u.equipId = equipId;
    u.numChannels = channels;
    u.numIndicators = indicators;
    u.manufacturer = manufacturer;
    u.processing = processing;
    return u;
}
} // namespace

const Fixture& Fixture::standard()
{
    static const Fixture fixture = [] {
        Fixture f;
        f.units = {
            unit ("UA_1176", "UA_1176_1", "UA 1176LN", "Compressor", 11, 2, 2, "Universal Audio",
                  { Kind::softClip, 6.0f }),
            unit ("PU_EQP1A", "PU_EQP1A_1", "Pultec EQP-1A", "EQ", 12, 1, 0, "Pulse Techniques",
                  { Kind::gain, -6.0f }),
            unit ("NEVE_1057", "NEVE_1057_1", "Neve 1057", "Preamp EQ", 13, 1, 0, "Neve",
                  { Kind::gain, 6.0f }),
            unit ("EL_DIST", "EL_DIST_1", "Elysia Distressor", "Compressor", 14, 2, 1, "Empirical Labs",
                  { Kind::softClip, 12.0f }),
        };
        f.chains = {
            { 1, "Mix bus", "Compressor EQ", { { 11, 11 }, { 12, 13 } } },
            { 2, "Vocal", "Preamp Compressor", { { 13, 200 }, { 14, 14 } } },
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
} // namespace audioserver
