#pragma once

#include "UnitProcessing.h"
#include "ClientAudioMsgs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audioserver
{
/** The units and chains the stand-in offers in a granted CONN_RSP, what each unit costs and how
    it stands (free, reserved, in use elsewhere), and what each does to the echoed audio. The
    standard fixture is a fixed table covering mono and stereo units, units with and without
    indicators, priced and free units, an unavailable unit, a unit of a model no client knows, a
    chain longer than a rack and chains that start with a unit the client cannot use.
    Immutable once built; shared by every connection. */
class Fixture
{
public:
    struct Reservation
    {
        int startMinutes, endMinutes;   // from the moment the server started
    };

    struct Unit
    {
        std::string model, shortName, longName, category, converter, format;
        int equipId = 0;
        int numChannels = 2;
        int numIndicators = 0;
        std::string manufacturer;
        bool available = true;
        UnitProcessing processing;
        double minPerCredit = 0.0;        // 0: free of charge
        bool reserved = false;            // STATE_RESERVED rather than STATE_FREE
        bool usedElsewhere = false;       // always USE_ELSEWHERE unless in this client's rack
        std::vector<Reservation> reservations;

        /** Credits per hour while in a rack: 60 / minPerCredit, 0 when free. */
        double costPerHour() const { return minPerCredit > 0.0 ? 60.0 / minPerCredit : 0.0; }
    };

    struct Chain
    {
        int chainId = 0;
        std::string name, category;
        std::vector<std::pair<int, int>> rows;   // left_id, right_id
    };

    static const Fixture& standard();

    const std::vector<Unit>& getUnits() const { return units; }
    const std::vector<Chain>& getChains() const { return chains; }
    const Unit* findUnit (int equipId) const;

    /** Fills a granted reply's equipment and chains. */
    void fill (ClientAudio::msg_conn_rsp& reply) const;

    /** One unit's status: its state, price and reservations (absolute, from `epochMs`, the
        server's start in ms since 1970) and how it is used (in_use left for the caller). */
    static void fillStatus (const Unit& unit, int64_t epochMs, ClientAudio::equip_status& status);

private:
    std::vector<Unit> units;
    std::vector<Chain> chains;
};
} // namespace audioserver
