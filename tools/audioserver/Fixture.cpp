/*
 * Turns the text of a units file into unit and chain tables, then serves them and their changeable
 * state. load() reads the file whole and passes it to parse(), which splits each line at '|',
 * converts the fields and, after the last line, seeds `states` with one entry per unit. From then
 * on `states[i]` belongs to `units[i]`; the setters and getState() find the index by id under
 * stateLock, while `units` and `chains` are read without it because nothing alters them after
 * parsing. fill() writes the fixed tables into a reply, fillStatus() the changeable part from a
 * copied state.
 */
#include "Fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef TESSIVAR_AUDIOSERVER_UNITS
// A build can define this macro to point elsewhere. The fallback is a relative path, so it is
// resolved against the working directory.
#define TESSIVAR_AUDIOSERVER_UNITS "units.txt"
#endif

namespace audioserver
{
namespace
{
// Empty text gives an empty list, not one empty field; empty fields between separators are kept.
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::stringstream in (text);
    while (std::getline (in, field, separator))
        fields.push_back (field);
    // getline() reports nothing after a final separator, so the last empty field is added by hand:
    // "a|b|" gives "a", "b" and "".
    if (! text.empty() && text.back() == separator)
        fields.emplace_back();
    return fields;
}

// stoi() stops at the first character it cannot use, so the consumed length is compared with the
// whole text: "12x" uses 2 of 3 characters and is refused. Empty or out-of-range text makes stoi()
// itself throw, without `what` in the message.
int toInt (const std::string& text, const char* what)
{
    size_t used = 0;
    const int value = std::stoi (text, &used);
    if (used != text.size())
        throw std::invalid_argument (std::string ("bad ") + what + ": " + text);
    return value;
}

// Same full-length check as toInt(): "1.5dB" uses 3 of 5 characters and is refused.
double toDouble (const std::string& text, const char* what)
{
    size_t used = 0;
    const double value = std::stod (text, &used);
    if (used != text.size())
        throw std::invalid_argument (std::string ("bad ") + what + ": " + text);
    return value;
}

UnitProcessing toProcessing (const std::string& kind, const std::string& db)
{
    UnitProcessing p;
    if (kind == "none")
        p.kind = UnitProcessing::Kind::none;
    else if (kind == "gain")
        p.kind = UnitProcessing::Kind::gain;
    else if (kind == "softclip")
        p.kind = UnitProcessing::Kind::softClip;
    else
        throw std::invalid_argument ("unknown processing (want none, gain or softclip): " + kind);
    // Converted for every kind, so a unit with "none" still needs a number in its gain field.
    p.gainDb = (float) toDouble (db, "gain in dB");
    return p;
}

// "5:6,7:8" gives the rows {5, 6} and {7, 8}; empty text gives none. Ids are not looked up here,
// so a chain line may come before the units it names.
std::vector<std::pair<int, int>> toRows (const std::string& text)
{
    std::vector<std::pair<int, int>> rows;
    for (const auto& item : split (text, ','))
    {
        const auto colon = item.find (':');
        if (colon == std::string::npos)
            throw std::invalid_argument ("bad row (want LEFT:RIGHT): " + item);
        // The split is at the first colon, so in "1:2:3" the right id is "2:3", which toInt()
        // refuses.
        rows.emplace_back (toInt (item.substr (0, colon), "left id"), toInt (item.substr (colon + 1), "right id"));
    }
    return rows;
}

Fixture::Unit toUnit (const std::vector<std::string>& f)
{
    // The 13 include the record word in f[0]. A unit without flags still needs its closing '|',
    // from which split() makes the empty last field.
    if (f.size() != 13)
        throw std::invalid_argument ("a unit has 12 fields after \"unit\", this one " + std::to_string (f.size() - 1));
    Fixture::Unit u;
    u.model = f[1];
    u.shortName = f[2];
    u.longName = f[3];
    u.category = f[4];
    u.converter = "Stand-in AD/DA";
    u.format = "500";
    u.equipId = toInt (f[5], "equipment id");
    u.numChannels = toInt (f[6], "channel count");
    u.numIndicators = toInt (f[7], "indicator count");
    u.manufacturer = f[8];
    u.processing = toProcessing (f[9], f[10]);
    u.initial.minPerCredit = toDouble (f[11], "minutes per credit");
    if (u.model.empty() || u.shortName.empty() || u.equipId <= 0 || u.numChannels < 1 || u.numChannels > 2
        || u.numIndicators < 0 || u.initial.minPerCredit < 0.0)
        throw std::invalid_argument ("a unit needs a model, a short name, an id above 0, 1 or 2 channels and no negative count or price");
    // Flags add up in any order. A trailing comma yields an empty flag, which is refused as
    // unknown.
    if (! f[12].empty())
        for (const auto& flag : split (f[12], ','))
        {
            if (flag == "unavailable")
                u.available = false;
            else if (flag == "reserved")
                u.initial.reserved = true;
            else if (flag == "elsewhere")
                u.initial.usedElsewhere = true;
            else if (flag == "nostate")
                u.initial.noState = true;
            else
                throw std::invalid_argument ("unknown flag (want unavailable, reserved, elsewhere or nostate): " + flag);
        }
    // Runs after the flag loop, once the standing is known. The sample reservations run from
    // minute 5 to 65 and from minute 180 to 240.
    if (u.initial.reserved)
        u.initial.reservations = { { 5, 65 }, { 180, 240 } };
    return u;
}
} // namespace

std::string Fixture::defaultPath()
{
    return TESSIVAR_AUDIOSERVER_UNITS;
}

Fixture Fixture::load (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        throw std::invalid_argument ("cannot read the units file " + path);
    std::stringstream text;
    // An empty file only sets the fail bit on `text`; its string is then empty and parse() reports
    // that there are no units.
    text << in.rdbuf();
    return parse (text.str(), path);
}

// The first bad line ends the parse with an exception, so a caller gets a complete fixture or
// none.
Fixture Fixture::parse (const std::string& text, const std::string& origin)
{
    Fixture f;
    std::stringstream in (text);
    int number = 0;
    for (std::string line; std::getline (in, line);)
    {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in an editor.
        ++number;
        // Lines ending in CR LF keep the CR after getline(); left in place it would cling to the
        // last field, turning the flag "reserved" into an unknown one.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        try
        {
            // The line is not empty here, so split() returns at least one field and fields[0]
            // exists.
            const auto fields = split (line, '|');
            if (fields[0] == "unit")
            {
                auto unit = toUnit (fields);
                // Ids must be unique because lookups stop at the first match; a second unit with
                // the same id could never be reached.
                if (f.findUnit (unit.equipId) != nullptr)
                    throw std::invalid_argument ("a second unit with id " + std::to_string (unit.equipId));
                f.units.push_back (std::move (unit));
            }
            else if (fields[0] == "chain")
            {
                if (fields.size() != 5)
                    throw std::invalid_argument ("a chain has 4 fields after \"chain\"");
                f.chains.push_back ({ toInt (fields[1], "chain id"), fields[2], fields[3], toRows (fields[4]) });
            }
            else
                throw std::invalid_argument ("a record is \"unit\" or \"chain\", not \"" + fields[0] + "\"");
        }
        catch (const std::exception& e)
        {
            // Catches the out_of_range of stoi() and stod() too and rethrows everything as
            // invalid_argument, in the form "units.txt:7: bad channel count: x".
            throw std::invalid_argument (origin + ":" + std::to_string (number) + ": " + e.what());
        }
    }
    if (f.units.empty())
        throw std::invalid_argument (origin + ": no units");
    // One state per unit in the same order, which the index lookups rely on. `f` is still local,
    // so no lock is needed.
    for (const auto& u : f.units)
        f.states.push_back (u.initial);
    return f;
}

// A mutex cannot be copied, so the new object starts with its own, and parse() needs this
// constructor to return by value. `states` is copied in the body rather than the initialiser list
// so that the other fixture's lock is held meanwhile.
Fixture::Fixture (const Fixture& other) : units (other.units), chains (other.chains)
{
    const std::lock_guard<std::mutex> guard (other.stateLock);
    states = other.states;
}

// The pointer leads into `units` and is valid as long as this fixture lives. Null means no such
// id.
const Fixture::Unit* Fixture::findUnit (int equipId) const
{
    for (const auto& u : units)
        if (u.equipId == equipId)
            return &u;
    return nullptr;
}

// Matches by id rather than by address, so a copied Unit works as well. The returned copy is made
// before the guard lets go.
Fixture::State Fixture::getState (const Unit& unit) const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    for (size_t i = 0; i < units.size() && i < states.size(); ++i)
        if (units[i].equipId == unit.equipId)
            return states[i];
    return unit.initial;
}

bool Fixture::setStanding (int equipId, const std::string& standing)
{
    // Checked before the lookup, so a wrong word throws even for an unknown id.
    if (standing != "free" && standing != "reserved" && standing != "elsewhere")
        throw std::invalid_argument ("a unit is free, reserved or elsewhere, not " + standing);
    const std::lock_guard<std::mutex> guard (stateLock);
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].equipId == equipId)
        {
            auto& s = states[i];
            // Both flags are written every time, so a unit never ends up reserved and elsewhere at
            // once.
            s.reserved = standing == "reserved";
            s.usedElsewhere = standing == "elsewhere";
            // Earlier reservations go with every change of standing, and "reserved" gets a single
            // one for minutes 0 to 60. To set others, call setReservations() after this.
            s.reservations.clear();
            if (s.reserved)
                s.reservations = { { 0, 60 } };
            return true;
        }
    return false;
}

bool Fixture::setMinPerCredit (int equipId, double minPerCredit)
{
    // The negated comparison also refuses NaN, for which `>= 0.0` is false.
    if (! (minPerCredit >= 0.0) || minPerCredit > 1.0e6)
        throw std::invalid_argument ("minutes per credit run from 0 (free) to 1000000");
    const std::lock_guard<std::mutex> guard (stateLock);
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].equipId == equipId)
        {
            states[i].minPerCredit = minPerCredit;
            return true;
        }
    return false;
}

bool Fixture::setPreview (int equipId, int preview)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].equipId == equipId)
        {
            states[i].preview = preview;
            return true;
        }
    return false;
}

// Leaves the standing alone, so a free unit may carry reservations. An empty list removes them.
bool Fixture::setReservations (int equipId, std::vector<Reservation> reservations)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].equipId == equipId)
        {
            states[i].reservations = std::move (reservations);
            return true;
        }
    return false;
}

// Unavailable units are listed too, with their flag false. Price and standing are left to
// fillStatus().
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

void Fixture::fillStatus (const Unit& u, int64_t epochMs, ClientAudio::equip_status& status) const
{
    // A single copy keeps state, price and reservations from the same moment, even if a setter
    // runs meanwhile.
    const auto state = getState (u);
    status.set_equip_id (u.equipId);
    // Reserved is tested first, so it wins over noState when both are set.
    status.set_state (state.reserved  ? ClientAudio::equip_status::STATE_RESERVED
                      : state.noState ? ClientAudio::equip_status::STATE_NONE
                                      : ClientAudio::equip_status::STATE_FREE);
    status.set_min_per_credit (state.minPerCredit);
    status.set_preview (state.preview);
    for (const auto& r : state.reservations)
    {
        auto* res = status.add_reservations();
        // Widened before multiplying: as an int, the product would overflow beyond 35791 minutes.
        // Minute 5 becomes epochMs + 300000.
        res->set_start_ms (epochMs + (int64_t) r.startMinutes * 60000);
        res->set_end_ms (epochMs + (int64_t) r.endMinutes * 60000);
    }
}
} // namespace audioserver
