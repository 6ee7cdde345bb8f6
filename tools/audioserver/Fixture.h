#pragma once

#include "UnitProcessing.h"
#include "ClientAudioMsgs.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace audioserver
{
/** The units and chains the stand-in offers in a granted CONN_RSP, what each unit costs and how
    it stands (free, reserved, in use elsewhere), and what each does to the echoed audio.
    Read from a fixture file (units.txt beside these sources by default; its opening comment
    gives the format). The standard file covers mono and stereo units, units with and without
    indicators, priced and free units, an unavailable unit, a unit of a model no client knows, a
    chain longer than a rack and chains that start with a unit the client cannot use.
    The unit list and chains are fixed once loaded and shared by every connection; a unit's
    state and price can be changed while clients are connected (the control input), under the
    fixture's own lock, and are read through copies. */
class Fixture
{
public:
    struct Reservation
    {
        int startMinutes, endMinutes;   // from the moment the server started
    };

    /** What the control input may change while the server runs. */
    struct State
    {
        double minPerCredit = 0.0;        // 0: free of charge
        bool reserved = false;            // STATE_RESERVED rather than STATE_FREE
        bool noState = false;             // STATE_NONE (as before a unit's first status) unless reserved
        bool usedElsewhere = false;       // always USE_ELSEWHERE unless in this client's rack
        std::vector<Reservation> reservations;
        int preview = 0;                  // the preview counter of the status replies

        /** Credits per hour while in a rack: 60 / minPerCredit, 0 when free. */
        double costPerHour() const { return minPerCredit > 0.0 ? 60.0 / minPerCredit : 0.0; }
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
        State initial;                    // the state as loaded; see getState() for the current one
    };

    struct Chain
    {
        int chainId = 0;
        std::string name, category;
        std::vector<std::pair<int, int>> rows;   // left_id, right_id
    };

    /** The fixture file the server reads unless told otherwise. */
    static std::string defaultPath();

    /** Reads a fixture file; throws std::invalid_argument naming the file, line and fault. */
    static Fixture load (const std::string& path);

    /** Parses fixture text; `origin` names it in errors. Throws std::invalid_argument. */
    static Fixture parse (const std::string& text, const std::string& origin);

    Fixture() = default;
    Fixture (const Fixture& other);
    Fixture& operator= (const Fixture&) = delete;

    const std::vector<Unit>& getUnits() const { return units; }
    const std::vector<Chain>& getChains() const { return chains; }
    const Unit* findUnit (int equipId) const;

    // [any] The current state of a unit (its initial state for an id not in the list).
    State getState (const Unit& unit) const;

    // [any] Changes a listed unit's standing ("free", "reserved" or "elsewhere") or price;
    // false for an id not in the list.
    bool setStanding (int equipId, const std::string& standing);
    bool setMinPerCredit (int equipId, double minPerCredit);
    // [any] Replaces a listed unit's preview counter or its reservations; false for an id not
    // in the list.
    bool setPreview (int equipId, int preview);
    bool setReservations (int equipId, std::vector<Reservation> reservations);

    /** Fills a granted reply's equipment and chains. */
    void fill (ClientAudio::msg_conn_rsp& reply) const;

    /** One unit's status: its state, price and reservations (absolute, from `epochMs`, the
        server's start in ms since 1970) and how it is used (in_use left for the caller). */
    void fillStatus (const Unit& unit, int64_t epochMs, ClientAudio::equip_status& status) const;

private:
    std::vector<Unit> units;
    std::vector<Chain> chains;

    mutable std::mutex stateLock;
    std::vector<State> states;            // per unit, in the order of `units`; under stateLock
};
} // namespace audioserver
