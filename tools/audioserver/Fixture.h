#pragma once

#include "UnitProcessing.h"
#include "ClientAudioMsgs.h"

#include <string>
#include <vector>

namespace audioserver
{
/** The units and chains the stand-in offers in a granted CONN_RSP, and what each unit does to
    the echoed audio. The standard fixture is a fixed table; later fixtures can be added beside
    it without touching the connection code. Immutable once built; shared by every connection. */
class Fixture
{
public:
    struct Unit
    {
        std::string model, shortName, longName, category, converter, format;
        int equipId = 0;
        int numChannels = 2;
        int numIndicators = 0;
        std::string manufacturer;
        bool available = true;
        UnitProcessing processing;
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

private:
    std::vector<Unit> units;
    std::vector<Chain> chains;
};
} // namespace audioserver
