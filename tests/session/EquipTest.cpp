/*
 * Tests the records that hold a rack unit (Equip), a chain of units (Chain) and a slot's meter
 * values (AudioInd). Most tests build a protobuf description with makeInfo, makeStatus or
 * makeChain, create the record from it, apply updates and compare the stored fields and the
 * captured log lines. Units are shared pointers, so a chain, a map and a panel can all refer to
 * one record and see its changes. The last two tests update a unit on one thread while another
 * copies its values. They rely on roundStatus, which derives every field from one number, and on
 * expectOneReply, which recomputes those fields to detect a mixed copy.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>
#include <map>

#include "helpers/OfflineServiceConfig.h"
#include "helpers/ScopedLogCapture.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/TestProcessor.h"
#include "audio/AudioInd.h"
#include "session/Chain.h"
#include "ClientAudioMsgs.h"
#include "session/Equip.h"

namespace
{
// Fills a unit description with recognisable values. The short name is the model plus "_1" and the
// long name contains the id, so the tests can work out the expected texts from the arguments.
ClientAudio::equip_info makeInfo (int id, const std::string& model, int numIndicators = 4)
{
    ClientAudio::equip_info info;
    info.set_equip_id (id);
    info.set_model (model);
    info.set_short_name (model + "_1");
    info.set_long_name ("Unit " + std::to_string (id));
    info.set_category ("compressor limiter");
    info.set_converter ("Lynx Aurora");
    info.set_format ("stereo");
    info.set_manufacturer ("Universal Audio");
    info.set_spare_8 (77);
    info.set_num_channels (1);
    info.set_num_indicators (numIndicators);
    info.set_available (true);
    return info;
}

// Takes state and use as plain integers and casts them to the protobuf enums, so the case tables
// can list numbers. Each reservation pair is a start and an end in milliseconds.
ClientAudio::equip_status makeStatus (int state, int inUse, int preview, double minPerCredit,
                                      std::vector<std::pair<int64_t, int64_t>> reservations = {})
{
    ClientAudio::equip_status status;
    status.set_state (static_cast<ClientAudio::equip_status::equip_state_e> (state));
    status.set_in_use (static_cast<ClientAudio::equip_status::equip_use_e> (inUse));
    status.set_preview (preview);
    status.set_min_per_credit (minPerCredit);
    for (const auto& [start, end] : reservations)
    {
        auto* r = status.add_reservations();
        r->set_start_ms (start);
        r->set_end_ms (end);
    }
    return status;
}

// The first row carries firstLeftId on both sides, as it is the row that decides which unit is
// marked. Later rows get 100 + i on the left and 200 on the right, so a kept row can be recognised
// by its position.
ClientAudio::chain_info makeChain (int id, int numRows, int firstLeftId = 1)
{
    ClientAudio::chain_info info;
    info.set_chain_id (id);
    info.set_name ("Mastering chain");
    info.set_category ("chain");
    for (int i = 0; i < numRows; ++i)
    {
        auto* row = info.add_rows();
        row->set_left_id (i == 0 ? firstLeftId : 100 + i);
        row->set_right_id (i == 0 ? firstLeftId : 200);
    }
    return info;
}
} // namespace

TEST (EquipTest, ModelListHoldsTheFiftyIdsInOrder)
{
    // The position in this list is the model's index in Equip::models, so inserting or moving an
    // entry shifts the index of each one after it.
    const char* expected[] = {
        "LYNX_LOOP",
        "AA_LOOP",
        "AA_ORION",
        "AA_GAL",
        "LG_AR1",
        "CH_KOMP",
        "EU_LOOP",
        "FR_LOOP",
        "ALT_1567A",
        "ALT_RS124",
        "API_5500",
        "BB_HG2",
        "BRIC_M7",
        "CHAND_LTD2",
        "DA_COMP2",
        "DA_FET3",
        "DBX_165A",
        "EL_DIST",
        "ETEC_DK",
        "HD_BG2",
        "IA_LH95",
        "INFRA_CON",
        "LTL_SB",
        "MA_MAPA",
        "MA_VAMSTR",
        "MA_VAMU",
        "MAAG_K",
        "NEVE_1057",
        "NEVE_1058",
        "NEVE_1064",
        "NEVE_2057",
        "NEVE_33609N",
        "PU_EQP1A",
        "PYE_LIM",
        "RND_MBP",
        "SM_C2",
        "SPL_VIT",
        "SSL_FUSION",
        "SSL_GCOMP",
        "STR_1660",
        "TT_CL1B",
        "UA_1176",
        "UA_LA2A",
        "WA_EQPWA",
        "DANG_BAX",
        "INFRA_TRANS",
        "GT_GLORY",
        "OVER_3706",
        "ELY_ALPHA",
        "RND_MBC",
    };

    ASSERT_EQ (Equip::models.size(), 50);
    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE (expected[i]);
        EXPECT_EQ (Equip::models[i], expected[i]);
        // indexOf returns the first match, so a model listed twice would give the earlier index at
        // its second position and fail here.
        EXPECT_EQ (Equip::models.indexOf (expected[i]), i) << "ids are unique";
    }
}

TEST (EquipTest, ModelLookUpIsExactAndCaseSensitive)
{
    struct Case { const char* model; bool known; };
    const Case cases[] = {
        { "UA_1176", true }, { "LYNX_LOOP", true }, { "RND_MBC", true },
        { "ua_1176", false }, { "Ua_1176", false }, { "UA_1176 ", false }, { " UA_1176", false },
        { "UA_117", false }, { "", false }, { "NEW_MODEL", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        EXPECT_EQ (Equip::isKnownModel (c.model), c.known);
        // An unknown model does not stop the record from being created. It is only flagged, by the
        // same exact comparison that isKnownModel makes.
        EXPECT_EQ (Equip::create (makeInfo (1, c.model))->unknownModel, ! c.known);
    }
}

TEST (EquipTest, RecordFromAUnitDescription)
{
    const auto unit = Equip::create (makeInfo (12, "UA_1176"));

    EXPECT_EQ (unit->id, 12);
    EXPECT_EQ (unit->spare8, 77);
    EXPECT_EQ (unit->numChannels, 1);
    EXPECT_TRUE (unit->available);
    EXPECT_EQ (unit->model, "UA_1176");
    EXPECT_EQ (unit->shortName, "UA_1176_1");
    EXPECT_EQ (unit->longName, "Unit 12");
    EXPECT_EQ (unit->category, "compressor limiter");
    EXPECT_EQ (unit->converter, "Lynx Aurora");
    EXPECT_EQ (unit->format, "stereo");
    EXPECT_EQ (unit->manufacturer, "Universal Audio");
    EXPECT_FALSE (unit->unknownModel);

    // Starting values.
    const auto status = unit->getStatus();
    // Until a status is applied the unit has state 6 and use 0, the same pair that a unit of an
    // unknown model keeps later on.
    EXPECT_EQ (status.preview, 0);
    EXPECT_EQ (status.minPerCredit, 0.0f);
    EXPECT_FALSE (unit->chainStart);
    EXPECT_EQ (status.state, 6);
    EXPECT_EQ (status.inUse, 0);
    EXPECT_TRUE (status.reservations.empty());
    EXPECT_EQ (unit->indicators, std::vector<double> (4, 0.0));
    ASSERT_EQ (unit->displayTexts.size(), 3u);
    // The default text is 20 characters followed by four spaces, which makes 24. The trailing
    // spaces are part of the value and must survive.
    for (const auto& text : unit->displayTexts)
    {
        EXPECT_EQ (text, "Default Display Menu    ");
        EXPECT_EQ (text.length(), 24);
    }
}

TEST (EquipTest, TextsThatAreNotUTF8AreRepaired)
{
    auto info = makeInfo (3, "UA_1176");
    info.set_long_name ("Bad \xff\xfe name\r\n");
    // The explicit length of 14 takes in the zero byte and the "tail" after it. A plain literal
    // would end at the zero, and the test would not show that the record cuts the text there.
    info.set_short_name (std::string ("UA_1176_1\0tail", 14));
    const auto unit = Equip::create (info);

    // Each of the two invalid bytes becomes one U+FFFD replacement character. The line break is
    // valid text and stays in the stored name.
    EXPECT_EQ (unit->longName, "Bad " + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd) + " name\r\n");
    EXPECT_EQ (unit->shortName, "UA_1176_1");
}

TEST (EquipTest, IndicatorCountIsBoundedAndLogged)
{
    // The requested count comes from the message and sets the size of a vector, so it is forced
    // into the range 0 to maxIndicators before use. INT_MAX and INT_MIN check the two extremes of
    // the integer type.
    struct Case { const char* name; int requested; int expected; bool logged; };
    const Case cases[] = {
        { "none", 0, 0, false },
        { "four", 4, 4, false },
        { "at the cap", Equip::maxIndicators, Equip::maxIndicators, false },
        { "above the cap", Equip::maxIndicators + 1, Equip::maxIndicators, true },
        { "huge", INT_MAX, Equip::maxIndicators, true },
        { "negative", -1, 0, true },
        { "most negative", INT_MIN, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedLogCapture log;
        const auto unit = Equip::create (makeInfo (5, "SSL_GCOMP", c.requested));
        EXPECT_EQ (unit->getNumIndicators(), c.expected);
        EXPECT_EQ ((int) unit->indicators.size(), c.expected);
        // The log line names both the requested and the stored count. For a request of -1 it ends
        // with "out of range: -1, clamped to: 0".
        EXPECT_EQ (log.contains (" equip, shortName: SSL_GCOMP_1, numIndicators out of range: " + juce::String (c.requested)
                                 + ", clamped to: " + juce::String (c.expected)),
                   c.logged);
        EXPECT_EQ (log.lines().size(), c.logged ? 1 : 0);
    }
}

TEST (EquipTest, IndicatorValuesAreStoredOnlyInsideTheRecord)
{
    const auto unit = Equip::create (makeInfo (7, "UA_1176", 4));

    struct Case { int index; bool stored; };
    const Case cases[] = { { 0, true }, { 3, true }, { 4, false }, { -1, false }, { INT_MAX, false }, { INT_MIN, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // A copy of all values taken before the call, so a refused index can be shown to have
        // changed no other element.
        const auto before = unit->indicators;
        // The value is derived from the index, 3.25 for index 3, so a write to the wrong slot
        // would be noticed. The sum is a double and cannot overflow even for INT_MAX.
        EXPECT_EQ (unit->setIndicator (c.index, 0.25 + c.index), c.stored);
        if (c.stored)
        {
            EXPECT_EQ (unit->indicators[(size_t) c.index], 0.25 + c.index);
            EXPECT_EQ (unit->getIndicator (c.index), 0.25 + c.index);
        }
        else
        {
            EXPECT_EQ (unit->indicators, before);
            // Reading outside the record gives 0.0, which cannot be told apart from an indicator
            // that is at zero.
            EXPECT_EQ (unit->getIndicator (c.index), 0.0);
        }
    }
    EXPECT_EQ (unit->indicators.size(), 4u);

    // With no indicators even index 0 is out of range, so the check has to use the actual count
    // and not assume at least one element.
    const auto none = Equip::create (makeInfo (8, "UA_1176", 0));
    EXPECT_FALSE (none->setIndicator (0, 1.0));
}

TEST (EquipTest, DisplayTextsAreStoredOnlyForTheirThreeIndices)
{
    const auto unit = Equip::create (makeInfo (7, "UA_1176"));

    struct Case { int index; bool stored; };
    const Case cases[] = { { 0, true }, { 2, true }, { 3, false }, { -1, false }, { INT_MAX, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto text = "text " + juce::String (c.index);
        EXPECT_EQ (unit->setDisplayText (c.index, text), c.stored);
        // An index outside 0 to 2 reads as an empty string, not as the default text.
        EXPECT_EQ (unit->getDisplayText (c.index), c.stored ? text : juce::String());
        ASSERT_EQ (unit->displayTexts.size(), 3u);
    }
    // Index 1 was never written and keeps its default, which shows that the writes to 0 and 2 did
    // not touch their neighbour.
    EXPECT_EQ (unit->displayTexts[1], "Default Display Menu    ");
}

TEST (EquipTest, StatusUpdates)
{
    // A stateBefore of -1 means that no earlier status is applied, so the unit still has its
    // starting values when the status under test arrives.
    struct Case
    {
        const char* name;
        const char* model;
        int stateBefore, inUseBefore;   // applied first, for a known model
        int state, inUse;               // the status under test
        int expectedState, expectedInUse;
        bool logged;
    };
    const Case cases[] = {
        { "first status of a known unit", "UA_1176", -1, -1, 5, 2, 5, 2, true },
        { "state changes", "UA_1176", 5, 0, 4, 0, 4, 0, true },
        { "use changes", "UA_1176", 5, 0, 5, 1, 5, 1, true },
        { "repeated status", "UA_1176", 5, 2, 5, 2, 5, 2, false },
        { "unknown model", "NEW_MODEL", -1, -1, 5, 2, 6, 0, false },
        { "unknown model, other values", "ua_1176", -1, -1, 4, 1, 6, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto unit = Equip::create (makeInfo (9, c.model));
        // The earlier status has another preview, another rate and three reservations. If the new
        // status were merged with it instead of replacing it, these would still show.
        if (c.stateBefore >= 0)
            unit->applyStatus (makeStatus (c.stateBefore, c.inUseBefore, 1, 1.0, { { 1, 2 }, { 3, 4 }, { 5, 6 } }));

        // Capture begins after the earlier status, so the line which that one logs is not counted.
        ScopedLogCapture log;
        unit->applyStatus (makeStatus (c.state, c.inUse, 22500, 2.5, { { 1700000000000LL, 1700000600000LL } }));

        const auto status = unit->getStatus();
        // A unit of an unknown model keeps state 6 and use 0 whatever the status says, while its
        // preview, rate and reservations are still taken over below.
        EXPECT_EQ (status.state, c.expectedState);
        EXPECT_EQ (status.inUse, c.expectedInUse);
        // Always replaced.
        EXPECT_EQ (status.preview, 22500);
        EXPECT_EQ (status.minPerCredit, 2.5f);
        const std::vector<std::pair<int64_t, int64_t>> expected { { 1700000000000LL, 1700000600000LL } };
        EXPECT_EQ (status.reservations, expected);
        EXPECT_EQ (unit->getReservations(), expected);

        // A line is logged only when state or use of a known unit changes. A repeated status still
        // replaces the other fields but adds nothing to the log.
        if (c.logged)
        {
            ASSERT_EQ (log.lines().size(), 1);
            EXPECT_EQ (log.lines()[0], juce::String (" equip, shortName: ") + c.model + "_1, set state: "
                                           + juce::String (c.state) + ", inUse: " + juce::String (c.inUse));
        }
        else
        {
            EXPECT_TRUE (log.lines().isEmpty());
        }
    }
}

TEST (EquipTest, StatusEdgeValues)
{
    const auto unit = Equip::create (makeInfo (9, "UA_1176"));
    // The message carries a double but the record stores a float. 1e300 is beyond the float range
    // and becomes infinity, so code that calculates with this rate has to expect it.
    unit->applyStatus (makeStatus (5, 0, 0, 1e300, { { 1, 2 } }));
    EXPECT_TRUE (std::isinf (unit->getStatus().minPerCredit));

    // A negative preview is stored as it came. The record does not clamp it, so a range check is
    // left to whoever uses the value.
    unit->applyStatus (makeStatus (5, 0, -3, 0.0));
    const auto status = unit->getStatus();
    EXPECT_EQ (status.minPerCredit, 0.0f);
    EXPECT_EQ (status.preview, -3);
    EXPECT_TRUE (status.reservations.empty()) << "an empty list replaces the old one";
}

TEST (EquipTest, AShortNameFromTheServerCannotForgeLogLines)
{
    auto info = makeInfo (9, "UA_1176");
    info.set_short_name ("X\r\n[07:09:05:03.007] forged");
    const auto unit = Equip::create (info);

    ScopedLogCapture log;
    unit->applyStatus (makeStatus (5, 1, 0, 0.0));
    ASSERT_EQ (log.lines().size(), 1);
    // The line break in the name must reach the log as the visible characters \r\n. Written raw,
    // it would start a second line that looks like an entry of its own.
    EXPECT_FALSE (log.lines()[0].containsAnyOf ("\r\n"));
    EXPECT_TRUE (log.lines()[0].contains ("X\\r\\n[07:09:05:03.007] forged"));
}

TEST (EquipTest, ChainKeepsItsFirstNineRows)
{
    struct Case { int rows; size_t kept; };
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 9, 9 }, { 10, 9 }, { 12, 9 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rows);
        const auto chain = Chain::create (makeChain (3, c.rows), {});
        EXPECT_EQ (chain->id, 3);
        EXPECT_EQ (chain->name, "Mastering chain");
        EXPECT_EQ (chain->category, "chain");
        ASSERT_EQ (chain->rows.size(), c.kept);
        // Starts at 1 because row 0 is built from firstLeftId. With 12 rows sent, the last one
        // kept is row 8, which is 108 and 200.
        for (size_t i = 1; i < c.kept; ++i)
            EXPECT_EQ (chain->rows[i], std::make_pair (100 + (int) i, 200));
    }
}

TEST (EquipTest, ChainMarksTheUnitOfItsFirstRow)
{
    Chain::EquipMap equipMap;
    for (int id : { 5, 7, 9 })
        equipMap[id] = Equip::create (makeInfo (id, "UA_1176"));

    struct Case { const char* name; int rows; int firstLeftId; int marked; };
    const Case cases[] = {
        { "first row names unit 7", 3, 7, 7 },
        { "first row names an unknown id", 3, 42, -1 },
        { "no rows", 0, 7, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share the same unit records, so the mark set by the first case is cleared
        // before the next one is checked.
        for (auto& [id, unit] : equipMap)
            unit->chainStart = false;

        // Creating the chain changes a unit: the one named on the left of the first row gets
        // chainStart. An id that is not in the map, or a chain without rows, marks nothing.
        const auto chain = Chain::create (makeChain (1, c.rows, c.firstLeftId), Chain::snapshot (equipMap));
        for (const auto& [id, unit] : equipMap)
            EXPECT_EQ (unit->chainStart, id == c.marked) << id;

        // The chain shares the unit records rather than copying them.
        ASSERT_EQ (chain->equipment->size(), equipMap.size());
        // Compares addresses, not contents. A copied record would look equal here but would miss
        // later status and indicator updates.
        for (const auto& [id, unit] : equipMap)
            EXPECT_EQ (chain->equipment->at (id).get(), unit.get());
    }

    // A later connection makes new records, which start unmarked.
    EXPECT_FALSE (Equip::create (makeInfo (7, "UA_1176"))->chainStart);
}

TEST (EquipTest, ChainFromPlainValuesMatchesTheWireForm)
{
    Chain::EquipMap equipMap { { 7, Equip::create (makeInfo (7, "UA_1176")) } };
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < 12; ++i)
        rows.emplace_back (i == 0 ? 7 : i, 200);

    // This overload takes rows as plain pairs and has to apply the same two rules as the protobuf
    // one: nine of the twelve rows are kept, and unit 7 from the first row is marked.
    const auto chain = Chain::create (4, "Chain", "chain", rows, Chain::snapshot (equipMap));
    EXPECT_EQ (chain->rows.size(), 9u);
    EXPECT_TRUE (equipMap[7]->chainStart);
}

TEST (EquipTest, RecordsOutliveTheMapsThatMadeThem)
{
    std::map<int, std::shared_ptr<Equip>> equipMap;
    equipMap[7] = Equip::create (makeInfo (7, "UA_1176", 2));
    // A second owner of the record. Clearing the map drops only the map's reference, so the values
    // set through this pointer stay readable.
    const auto panelsUnit = equipMap[7];

    panelsUnit->applyStatus (makeStatus (5, 2, 0, 1.0));
    panelsUnit->setIndicator (1, -12.5);
    panelsUnit->setDisplayText (0, "GR");

    equipMap.clear(); // the connection is lost

    EXPECT_TRUE (equipMap.empty());
    EXPECT_EQ (panelsUnit->getStatus().state, 5);
    EXPECT_EQ (panelsUnit->getStatus().inUse, 2);
    EXPECT_EQ (panelsUnit->getIndicator (1), -12.5);
    EXPECT_EQ (panelsUnit->getDisplayText (0), "GR");
}

TEST (EquipTest, PlainConstructionMatchesTheWireForm)
{
    const auto wire = Equip::create (makeInfo (3, "UA_LA2A", 6));
    // The short name and the counts are chosen to equal what makeInfo produces for the same model,
    // so the two records can be compared field by field.
    const auto plain = Equip::create (3, "UA_LA2A", "UA_LA2A_1", 6, 1, true);
    EXPECT_EQ (plain->id, wire->id);
    EXPECT_EQ (plain->model, wire->model);
    EXPECT_EQ (plain->shortName, wire->shortName);
    EXPECT_EQ (plain->numChannels, wire->numChannels);
    EXPECT_EQ (plain->indicators, wire->indicators);
    EXPECT_EQ (plain->displayTexts, wire->displayTexts);
    EXPECT_EQ (plain->unknownModel, wire->unknownModel);
    EXPECT_EQ (plain->getStatus().state, wire->getStatus().state);
    EXPECT_TRUE (Equip::create (4, "SOMETHING_NEW", "X_1", 0)->unknownModel);
}

TEST (EquipTest, SlotMeterRecordStartsAtZero)
{
    const AudioInd meters;
    EXPECT_EQ (meters.left, 0.0f);
    EXPECT_EQ (meters.right, 0.0f);
    EXPECT_FALSE (meters.leftClip);
    EXPECT_FALSE (meters.rightClip);
}

namespace
{
/** The status that reply `round` of the concurrency tests carries: every field follows from the
    round, so a reader can tell a copy of one reply from a mix of two. */
ClientAudio::equip_status roundStatus (int round)
{
    // Round 7, for example, gives state stateReserved + 1, use 1, preview and rate 7, and two
    // reservations from 7 to 8. Since the moduli 2, 3 and 5 differ, neighbouring rounds differ in
    // several fields at once.
    std::vector<std::pair<int64_t, int64_t>> reservations;
    for (int i = 0; i < round % 5; ++i)
        reservations.emplace_back (round, round + 1);
    return makeStatus (Equip::stateReserved + round % 2, round % 3, round, (double) round, reservations);
}

/** Checks that a copy is exactly what roundStatus (copy.preview) sets; round 0 is the record's
    starting values. */
void expectOneReply (const Equip::Status& copy)
{
    // The preview names the reply that the copy claims to be, and the other fields are checked
    // against it. A failed ASSERT leaves only this function, so callers test HasFatalFailure
    // afterwards.
    const int round = copy.preview;
    if (round == 0)
    {
        ASSERT_EQ (copy.state, Equip::stateNone);
        ASSERT_TRUE (copy.reservations.empty());
        return;
    }
    // The record narrowed the rate from double to float, so the expected value is narrowed too.
    // Rounds too large for an exact float would otherwise compare as different.
    ASSERT_EQ (copy.minPerCredit, (float) round);
    ASSERT_EQ (copy.state, Equip::stateReserved + round % 2);
    ASSERT_EQ (copy.inUse, round % 3);
    ASSERT_EQ (copy.reservations.size(), (size_t) (round % 5));
    for (const auto& r : copy.reservations)
        ASSERT_EQ (r, (std::pair<int64_t, int64_t> (round, round + 1)));
}
} // namespace

TEST (EquipTest, ReadersOnAnotherThreadSeeWholeValues)
{
    const auto unit = Equip::create (makeInfo (7, "UA_1176", 8));
    std::atomic<bool> stop { false };

    // Starts at round 1 because a preview of 0 stands for a record that has received no status
    // yet.
    std::thread sessionThread ([&] {
        for (int round = 1; ! stop; ++round)
        {
            unit->applyStatus (roundStatus (round));
            unit->setDisplayText (round % 3, "text " + juce::String (round));
        }
    });
    std::thread audioThread ([&] {
        // As round % 8 keeps the parity of round, even indicators receive 1.0e300 and odd ones
        // -1.0e-300. The two share almost no bits, so a half-written value would match none of
        // those accepted below.
        for (int round = 0; ! stop; ++round)
            unit->setIndicator (round % 8, round % 2 == 0 ? 1.0e300 : -1.0e-300);
    });

    for (int i = 0; i < 20000; ++i)
    {
        expectOneReply (unit->getStatus());
        // Leaves the loop instead of the test, so the threads are still stopped and joined below.
        // Destroying a std::thread that is still joinable ends the process.
        if (HasFatalFailure())
            break;
        const auto reservations = unit->getReservations();
        // All reservations of one round start at the same number, so two different starts in a
        // list would mean that it was copied while being replaced.
        for (const auto& r : reservations)
            ASSERT_EQ (r.first, reservations.front().first) << "one status's list, never a mix";
        const auto text = unit->getDisplayText (i % 3);
        ASSERT_TRUE (text.startsWith ("text ") || text == "Default Display Menu    ");
        const auto value = unit->getIndicator (i % 8);
        ASSERT_TRUE (value == 0.0 || value == 1.0e300 || value == -1.0e-300);
    }

    // Must come before the joins, because both threads loop until they see it.
    stop = true;
    sessionThread.join();
    audioThread.join();
}

// The status replies travel as the connection's reader hands them over and are applied on the
// thread "Session", while this thread takes copies as a panel or menu would.
TEST (EquipTest, StatusCopiesStayWholeWhileTheSessionAppliesReplies)
{
    tessivar::test::keepWebServiceLocal();
    tessivar::test::TestProcessor processor;
    Session session (&processor, &processor.treeState);
    const auto unit = Equip::create (makeInfo (7, "UA_1176", 0));
    // Registers the unit under id 7, the id that each reply below carries, so the session can find
    // the record this thread is watching.
    SessionTestAccess::addUnit (session, 7, unit);

    constexpr int numReplies = 2000;
    std::thread reader ([&] {
        for (int round = 1; round <= numReplies; ++round)
        {
            ClientAudio::msg_base message;
            message.set_msg_type (ClientAudio::msg_base::STATUS_RSP);
            auto& status = *message.mutable_status_rsp()->add_status();
            // The assignment replaces the whole message, including its id, so the unit's id has to
            // be set after it.
            status = roundStatus (round);
            status.set_equip_id (7);
            const auto bytes = message.SerializeAsString();
            SessionTestAccess::receive (session, juce::MemoryBlock (bytes.data(), bytes.size()));
        }
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    int copies = 0;
    // Runs until the last reply has been seen or 60 seconds have passed. Copies are taken as fast
    // as possible, so some replies are seen more than once and others not at all.
    for (int seen = 0; seen < numReplies && juce::Time::getMillisecondCounter() < deadline; ++copies)
    {
        const auto copy = unit->getStatus();
        expectOneReply (copy);
        if (HasFatalFailure())
            break;
        // Equal is allowed because two copies may fall within the same reply. A smaller number
        // would mean that an older reply overwrote a newer one.
        ASSERT_GE (copy.preview, seen) << "replies are applied in the order they arrive";
        seen = copy.preview;
    }
    reader.join();

    // The reader finishes once the replies are handed over, which may be before they are applied.
    // The loop above has already waited for the last one, so a lower number here means that the
    // time ran out or a check failed.
    EXPECT_EQ (unit->getStatus().preview, numReplies) << "every reply was applied";
    EXPECT_GT (copies, 1);
}
