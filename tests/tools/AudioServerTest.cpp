// The stand-in audio server (tools/audioserver), run as its own process and driven over loopback
// by a bare test client: the grant and refusals, pings, codec answers, the audio echo, the record
// file, the fault switches and how the process ends.

#include "helpers/AudioServerClient.h"
#include "helpers/AudioServerProcess.h"
#include "helpers/HeaderlessFlac.h"
#include "helpers/SlowBuild.h"
#include "helpers/ToolProcess.h"
#include "equipment/reverb/BricBlockFormat.h"
#include "equipment/reverb/BricFactoryPresets.h"

#include <opus/opus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sstream>

using namespace std::chrono_literals;
using tessivar::test::AudioServerClient;
using tessivar::test::AudioServerProcess;
namespace framing = tessivar::test::framing;
using tessivar::test::decodeFlacFrames;
using tessivar::test::flacFrames;
using Msg = ClientAudio::msg_base;

namespace
{
// Builds the request that opens a connection. Tests that need another version overwrite that field
// on the returned message, as the refusal test does. The remaining values are fixed because the
// grant test looks for each of them, spelled the same way, in the record line.
Msg connReq (int inputs = 2, int outputs = 2)
{
    Msg m;
    m.set_msg_type (Msg::CONN_REQ);
    auto& r = *m.mutable_conn_req();
    r.set_email ("tester@example.com");
    r.set_num_inputs (inputs);
    r.set_num_outputs (outputs);
    r.set_api ("VST3");
    r.set_host ("Unknown");
    // 0x60004 is 393220 in decimal, which is the form the grant test expects in the record. It
    // lies just above the 0x60000 threshold and just below the 0x60005 one used in the refusal
    // table.
    r.set_version (0x60004);
    r.set_plugin_name ("Tessivar");
    return m;
}

Msg pingReq()
{
    Msg m;
    m.set_msg_type (Msg::PING_REQ);
    return m;
}

// In these tests type 0 goes with FLAC packets and type 1 with Opus packets. The server answers
// with a SET_CODEC of its own, and the echo tests wait for that answer before they send audio, so
// that the first packet already meets the new format.
Msg setCodec (int type, int depth, int rate, double sampleRate)
{
    Msg m;
    m.set_msg_type (Msg::SET_CODEC);
    auto& c = *m.mutable_set_codec();
    c.set_codec_type (type);
    c.set_bit_depth (depth);
    c.set_bit_rate (rate);
    c.set_sample_rate (sampleRate);
    return m;
}

// One message carries one encoded packet for one channel, counted from 0. A stereo stretch
// therefore takes two messages, and the test that sends it decides how the channels interleave.
Msg audio (int channel, const std::string& packet)
{
    Msg m;
    m.set_msg_type (Msg::AUDIO);
    m.mutable_audio()->set_channel (channel);
    m.mutable_audio()->set_data (packet);
    return m;
}

// Each pair is one rack position, and the order of the pairs is the order of the slots. A right id
// of 200 means that the left unit stands alone in its row. An empty list is a valid argument and
// releases the rack.
Msg configure (const std::vector<std::pair<int, int>>& rows)
{
    Msg m;
    m.set_msg_type (Msg::CONFIGURE);
    // Taking the mutable member marks it as present even when no row follows, so an empty rack
    // goes out as a CONFIGURE with zero rows and not as a message without its member.
    auto& c = *m.mutable_configure();
    for (auto [left, right] : rows)
    {
        auto* r = c.add_rows();
        r->set_left_id (left);
        r->set_right_id (right);
    }
    return m;
}

/** Connects and gets the grant, as every echo test starts. */
void grant (AudioServerClient& client, int inputs, int outputs)
{
    // A failed ASSERT returns from this helper only. The calling test records the failure but runs
    // on, so later errors in the same test can be a consequence of a missing grant.
    ASSERT_TRUE (client.send (connReq (inputs, outputs)));
    auto rsp = client.receiveType (Msg::CONN_RSP);
    ASSERT_TRUE (rsp.has_value());
    ASSERT_TRUE (rsp->conn_rsp().granted());
}

/** A test signal that reaches both ends of the integer range. */
std::vector<int32_t> testSignal (int depth, size_t count, unsigned seed)
{
    // Any depth other than 16 is treated as 24 bits: 8388607 is 2^23 - 1. The sine reaches 0.8 of
    // the top and the noise adds at most 200, so at 16 bits the sum stays near 26414 and cannot
    // leave the range.
    const double top = depth == 16 ? 32767.0 : 8388607.0;
    // A fixed seed gives the same signal on each call within a build. The seed also sets the speed
    // of the sine through 1 + seed % 3: seed 1 runs at 2, seed 2 at 3 and seed 3 at 1, so channels
    // made from neighbouring seeds cannot be mistaken for each other.
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> noise (-200, 200);
    std::vector<int32_t> s (count);
    for (size_t i = 0; i < count; ++i)
        s[i] = (int32_t) std::lround (0.8 * top * std::sin (0.01 * (double) i * (1 + seed % 3))) + noise (random);
    // The two extremes are planted at fixed places, so count must be at least 102. For 16 bits
    // they are 32767 and -32768. The lower one is a step further from zero, which is why 1 is
    // taken off after the sign change.
    s[100] = (int32_t) top;
    s[101] = (int32_t) -top - 1;
    return s;
}

/** Every AUDIO message that arrives until the stream has been quiet for a while, by channel. */
std::map<int, std::vector<std::string>> collectAudio (AudioServerClient& client, size_t expectedPerChannel, int channels)
{
    std::map<int, std::vector<std::string>> packets;
    // Completeness is judged by the number of packets per channel. Looking a channel up with
    // operator[] creates an empty entry for it, so a key in the returned map does not prove that
    // audio arrived; the sizes do.
    auto complete = [&] {
        for (int c = 0; c < channels; ++c)
            if (packets[c].size() < expectedPerChannel)
                return false;
        return true;
    };
    while (! complete())
    {
        // The two seconds start anew with each message, whatever its type. When they run out the
        // packets gathered so far are returned, and the caller's own checks on counts and lengths
        // report what is missing. Once every channel has its share the loop ends without waiting
        // for silence.
        auto m = client.receive (2s);
        if (! m)
            break;
        if (m->msg_type() == Msg::AUDIO)
            packets[m->audio().channel()].push_back (m->audio().data());
    }
    return packets;
}

/** The record file writes bytes as lowercase hex without blanks. */
std::string lowerHex (const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned, since a signed 0xF0 would be -16 and its upper half would
    // index the digit table at -1. As unsigned it gives 15 and 0, hence "f0".
    for (unsigned char c : bytes)
        out += std::string { digits[c >> 4], digits[c & 15] };
    return out;
}

// The squares are summed in double, so that many small float terms do not lose precision. An empty
// run gives 0 rather than a division by zero.
double rms (const float* s, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (double) s[i] * s[i];
    return n ? std::sqrt (sum / (double) n) : 0.0;
}
} // namespace

//==============================================================================
TEST (AudioServerTest, GrantsWithFixtureAndRecordsTheRequest)
{
    AudioServerProcess server ({ "--server-name", "Test Rack", "--news", "hello" });
    AudioServerClient client (server.getPort());

    // The request is kept because its serialized bytes are compared with the record below. One
    // input and two outputs differ on purpose in this test: equal numbers would hide the two
    // fields being swapped in the record line.
    const auto request = connReq (1, 2);
    ASSERT_TRUE (client.send (request));
    // A plain receive, so the grant has to be the very first message on the connection.
    auto rsp = client.receive();
    ASSERT_TRUE (rsp.has_value());
    ASSERT_EQ (rsp->msg_type(), Msg::CONN_RSP);
    const auto& grant = rsp->conn_rsp();
    EXPECT_TRUE (grant.granted());
    EXPECT_EQ (grant.server_name(), "Test Rack");
    EXPECT_EQ (grant.news(), "hello");

    // Every kind of unit the client must list is there at least once.
    std::map<int, const ClientAudio::equip_info*> ids;
    for (const auto& e : grant.equip())
    {
        // The map holds pointers into the reply, so it must not outlive rsp. A repeated id would
        // replace the earlier entry and leave the map smaller than the list, which is what the
        // comparison of sizes after the loop detects.
        ids[e.equip_id()] = &e;
        EXPECT_FALSE (e.model().empty());
        const auto key = e.short_name();
        EXPECT_TRUE (key == e.model() + "_1" || key == e.model() + "_2") << key;
    }
    EXPECT_EQ (ids.size(), (size_t) grant.equip_size()) << "equipment ids are unique";

    // Categories are made of the words the client sorts its menus by, and every word is used.
    const std::set<std::string> words { "compressor", "limiter",    "equalizer", "multi_function",
                                        "reverb",     "saturation", "utility",   "other" };
    std::set<std::string> used;
    for (const auto& e : grant.equip())
    {
        // The stream splits the category at blanks, so one unit can carry several words, and each
        // is checked by itself. A misspelt word fails the count, with the unit's short name in the
        // output.
        std::istringstream category (e.category());
        for (std::string word; category >> word;)
        {
            EXPECT_EQ (words.count (word), 1u) << e.short_name() << ": " << word;
            used.insert (word);
        }
    }
    // Six of the eight known words must occur somewhere in the list. Reverb and utility are
    // accepted where they occur but are not demanded here.
    for (const char* word : { "compressor", "limiter", "equalizer", "multi_function", "saturation", "other" })
        EXPECT_EQ (used.count (word), 1u) << word;
    using Info = ClientAudio::equip_info;
    // Each row needs at least one unit that satisfies its predicate, and one unit may satisfy
    // several rows. When the fixture is edited, this table tells which kinds of unit have to
    // remain.
    const struct
    {
        const char* what;
        std::function<bool (const Info&)> matches;
    } kinds[] {
        { "mono with indicators", [] (const Info& e) { return e.num_channels() == 1 && e.num_indicators() > 0; } },
        { "mono without indicators", [] (const Info& e) { return e.num_channels() == 1 && e.num_indicators() == 0; } },
        { "stereo with indicators", [] (const Info& e) { return e.num_channels() == 2 && e.num_indicators() > 0; } },
        { "unavailable", [] (const Info& e) { return ! e.available(); } },
        { "unknown model", [] (const Info& e) { return e.model() == "ZZ_PROTO"; } },
        { "second unit of a model", [] (const Info& e) { return e.short_name() == "PU_EQP1A_2"; } },
    };
    for (const auto& k : kinds)
        EXPECT_TRUE (std::any_of (grant.equip().begin(), grant.equip().end(), k.matches)) << k.what;

    // Chains: one longer than a rack, one led by the unknown model, one led by a unit not offered.
    std::map<std::string, const ClientAudio::chain_info*> chains;
    for (const auto& chain : grant.chains())
    {
        chains[chain.name()] = &chain;
        for (int r = 0; r < chain.rows_size(); ++r)
        {
            const auto& row = chain.rows (r);
            // The first row of the chain named Retired is the one place where an id must be
            // missing from the equipment list. The comparison below works both ways: it fails if
            // that id is offered after all, and if any other left id is not.
            const bool retiredLead = chain.name() == "Retired" && r == 0;
            EXPECT_EQ (ids.count (row.left_id()) == 1, ! retiredLead) << chain.name() << " row " << r;
            EXPECT_TRUE (row.right_id() == 200 || ids.count (row.right_id()) || retiredLead) << chain.name();
        }
    }
    // All three names are asserted before operator[] is used on them, because for an absent name
    // operator[] would insert a null pointer and the next lines would follow it.
    ASSERT_TRUE (chains.count ("Long haul") && chains.count ("Prototype") && chains.count ("Retired"));
    // More than nine rows means ten or more, which is the condition this fixture chain exists to
    // provide.
    EXPECT_GT (chains["Long haul"]->rows_size(), 9);
    EXPECT_EQ (ids.at (chains["Prototype"]->rows (0).left_id())->model(), "ZZ_PROTO");
    EXPECT_EQ (ids.count (chains["Retired"]->rows (0).left_id()), 0u);

    // The record line carries the request's fields and its exact bytes.
    const auto payloadHex = lowerHex (request.SerializeAsString());
    // The lookup first waits for the line about the request. The CONNECTED line is then looked up
    // directly, which relies on a connection being recorded before the first message it brings.
    const auto lines = server.waitForRecord ({ "\"type\":\"CONN_REQ\"" });
    ASSERT_EQ (lines.size(), 1u);
    // The version is expected in decimal: 393220 is the 0x60004 that was sent. The fragments are
    // searched one at a time, so the order of the fields in the line does not matter.
    for (const char* field : { "\"email\":\"tester@example.com\"", "\"num_inputs\":1", "\"num_outputs\":2",
                               "\"api\":\"VST3\"", "\"host\":\"Unknown\"", "\"version\":393220",
                               "\"plugin_name\":\"Tessivar\"", "\"answer\":\"granted\"" })
        EXPECT_NE (lines[0].find (field), std::string::npos) << field << " in " << lines[0];
    EXPECT_NE (lines[0].find ("\"hex\":\"" + payloadHex + "\""), std::string::npos) << lines[0];
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"CONNECTED\"" }).size(), 1u);
}

// Each row starts a server of its own, so a refusal or threshold set for one case cannot reach the
// next. The reason doubles as the expected outcome: null stands for a grant, and any text must
// come back word for word in the reply.
TEST (AudioServerTest, RefusesWhenAskedAndOnBadChannelCounts)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* controlCommand;
        int inputs, outputs;
        const char* reason;   // nullptr: granted
        // The default member value lets rows that are not about versions leave the field out.
        int version = 0x60004;
    };
    // The threshold is inclusive: with 0x60000 set, 0x5FFFF is refused and 0x60000 is granted. The
    // flag is given once in hexadecimal and once as 393216, the same number in decimal, so both
    // spellings must be understood. A version of 0 fails against any threshold above it but passes
    // when none is set.
    const Case cases[] {
        { "refuse flag", { "--refuse", "invalid plugin version" }, nullptr, 2, 2, "invalid plugin version" },
        { "refuse by control", {}, "refuse closed for maintenance", 2, 2, "closed for maintenance" },
        { "no inputs", {}, nullptr, 0, 2, "invalid channel count" },
        { "three outputs", {}, nullptr, 2, 3, "invalid channel count" },
        { "version below the threshold", { "--min-version", "0x60000" }, nullptr, 2, 2, "invalid plugin version", 0x5FFFF },
        { "version at the threshold", { "--min-version", "393216" }, nullptr, 2, 2, nullptr, 0x60000 },
        { "threshold raised by control", {}, "min-version 0x60005", 1, 2, "invalid plugin version", 0x60004 },
        { "no version sent", { "--min-version", "0x60000" }, nullptr, 2, 2, "invalid plugin version", 0 },
        { "any version by default", {}, nullptr, 1, 1, nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioServerProcess server (c.args);
        if (c.controlCommand != nullptr)
        {
            // The command has to be accepted before the client connects, because the decision it
            // changes is taken when the request arrives.
            ASSERT_TRUE (server.control (c.controlCommand));
        }
        AudioServerClient client (server.getPort());
        auto request = connReq (c.inputs, c.outputs);
        request.mutable_conn_req()->set_version (c.version);
        ASSERT_TRUE (client.send (request));
        auto rsp = client.receive();
        ASSERT_TRUE (rsp.has_value());
        EXPECT_EQ (rsp->conn_rsp().granted(), c.reason == nullptr);
        // A grant carries an empty info text, and a refusal carries no equipment list. The two
        // lines below therefore tell a clean refusal from a grant that merely has its flag
        // cleared.
        EXPECT_EQ (rsp->conn_rsp().info(), c.reason ? c.reason : "");
        EXPECT_EQ (rsp->conn_rsp().equip_size() > 0, c.reason == nullptr);
    }
}

TEST (AudioServerTest, AnswersPingsInOrderAfterScriptedDelays)
{
    AudioServerProcess server ({ "--ping-delay-ms", "40,50,60" });
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);

    // One at a time, as the client's burst sends them: each reply waits its own delay.
    for (int expected : { 40, 50, 60 })
    {
        // The clock starts before the send, so the measured time includes the whole delay and the
        // lower bound cannot fail through slow scheduling. Only the upper bound needs slack: 200
        // ms, stretched by the factor for slow builds.
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE (client.send (pingReq()));
        auto rsp = client.receive();
        ASSERT_TRUE (rsp.has_value());
        EXPECT_EQ (rsp->msg_type(), Msg::PING_RSP);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - sent).count();
        EXPECT_GE (ms, expected);
        EXPECT_LT ((double) ms, expected + 200.0 * tessivar::test::slowBuild());
    }

    // Back to back with another request between them: a delayed reply holds back what follows.
    ASSERT_TRUE (client.sendRaw (framing::frame (pingReq().SerializeAsString())
                                 + framing::frame (setCodec (0, 24, 512001, 48000).SerializeAsString())
                                 + framing::frame (pingReq().SerializeAsString())));
    // A reply that fails to come is simply not added, so a lost answer shows up as a shorter list
    // in the comparison and not as a crash on an empty optional.
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        if (auto m = client.receive())
            order.push_back ((int) m->msg_type());
    EXPECT_EQ (order, (std::vector<int> { Msg::PING_RSP, Msg::SET_CODEC, Msg::PING_RSP }));

    // Three single pings and two in the joined write make five. The delay list has only three
    // entries, and the fifth ping is still recorded with 60 ms: once the list is used up, its last
    // entry goes on applying.
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"PING_REQ\"" }, 5).size(), 5u);
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"PING_REQ\"", "\"ping\":5", "\"delay_ms\":60" }).size(), 1u);

    // A new list from the control channel starts again from its first entry.
    ASSERT_TRUE (server.control ("ping-delays 0,90"));
    // The earlier list had been used up at this point. Getting 0 and then 90 shows that the new
    // list replaces the old position as well as the old values.
    for (int expected : { 0, 90 })
    {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE (client.send (pingReq()));
        ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - sent).count();
        EXPECT_GE (ms, expected);
        EXPECT_LT ((double) ms, expected + 200.0 * tessivar::test::slowBuild());
    }
    // A list that is not made of numbers is turned down, and the failure is reported to the sender
    // of the command.
    EXPECT_FALSE (server.control ("ping-delays soon"));
}

TEST (AudioServerTest, AnswersEverySetCodecWithItsOwn)
{
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);

    // The rows mix both codec types, both depths and several sample rates. They run over one
    // connection, so each reply also has to replace what the row before it had set; an answer
    // repeated from an earlier request would fail on at least one field.
    const struct
    {
        int type, depth, rate;
        double sampleRate;
    } formats[] { { 0, 24, 512001, 44100 }, { 0, 16, 512001, 96000 }, { 1, 24, 128000, 48000 }, { 1, 24, 512000, 48000 } };
    for (const auto& f : formats)
    {
        SCOPED_TRACE (std::to_string (f.type) + "/" + std::to_string (f.depth) + "/" + std::to_string (f.rate));
        ASSERT_TRUE (client.send (setCodec (f.type, f.depth, f.rate, f.sampleRate)));
        auto rsp = client.receive();
        ASSERT_TRUE (rsp.has_value());
        ASSERT_EQ (rsp->msg_type(), Msg::SET_CODEC);
        EXPECT_EQ (rsp->set_codec().codec_type(), f.type);
        EXPECT_EQ (rsp->set_codec().bit_depth(), f.depth);
        EXPECT_EQ (rsp->set_codec().bit_rate(), f.rate);
        // The sample rates are whole numbers that a double holds exactly, so plain equality is
        // right here.
        EXPECT_EQ (rsp->set_codec().sample_rate(), f.sampleRate);
    }
    // The direction is part of the search so that only received requests are counted. The second
    // lookup makes sure that none of the formats was recorded with an error, even though each of
    // them was answered.
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"SET_CODEC\"", "\"dir\":\"in\"" }, 4).size(), 4u);
    EXPECT_TRUE (server.recordLinesWith ({ "\"type\":\"SET_CODEC\"", "\"error\"" }).empty());
}

//==============================================================================
struct LosslessCase
{
    // The name serves twice: it becomes the suffix of the test's name and the printed form of the
    // parameter. It must therefore be unique in the list and made of letters, digits and
    // underscores only.
    const char* name;
    int depth;
    int sampleRate;
    int inputs, outputs;
};

// GoogleTest finds this overload through the type's namespace and prints the case by name. Without
// it the parameter would appear as a dump of its bytes, pointers included.
void PrintTo (const LosslessCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture holds no state. It exists so that each format runs as a test of its own, with a
// fresh server and a name that can be filtered for.
class AudioServerLosslessEcho : public testing::TestWithParam<LosslessCase>
{
};

// Encodes a known signal per input, sends it packet by packet, and compares the decoded echo with
// the source sample by sample. FLAC is lossless, so a single differing value means that the path
// through the server changed, lost or shifted audio.
TEST_P (AudioServerLosslessEcho, ReturnsTheSamplesBitExact)
{
    const auto& p = GetParam();
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, p.inputs, p.outputs);
    ASSERT_TRUE (client.send (setCodec (0, p.depth, 512001, p.sampleRate)));
    ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

    // These are the frame lengths the helper encodes with at each depth. The assertion on the
    // packet count below keeps the numbers honest: 12 * 860 = 10320 samples must come out as
    // exactly 12 packets.
    const size_t block = p.depth == 16 ? 860 : 540;
    const size_t frames = 12;
    std::vector<std::vector<int32_t>> inputs;
    for (int c = 0; c < p.inputs; ++c)
    {
        // Seeds 1 and 2 give the two inputs different sines, so swapped channels would fail the
        // comparison.
        inputs.push_back (testSignal (p.depth, block * frames, (unsigned) c + 1));
        const auto packets = flacFrames (inputs.back(), p.depth, p.sampleRate);
        ASSERT_EQ (packets.size(), frames);
        for (const auto& packet : packets)
            ASSERT_TRUE (client.send (audio (c, packet)));
    }

    // The server holds back what does not yet complete a frame; all but the last come back.
    const auto echoed = collectAudio (client, frames - 1, p.outputs);
    ASSERT_EQ ((int) echoed.size(), p.outputs);
    for (int o = 0; o < p.outputs; ++o)
    {
        SCOPED_TRACE ("output " + std::to_string (o));
        // With two inputs each output is compared with its own input. With one input, min (1, 0)
        // picks input 0 for the second output as well: a mono source is expected on both sides.
        const auto& source = inputs[(size_t) std::min (o, p.inputs - 1)];
        const auto samples = decodeFlacFrames (echoed.at (o));
        // At 16 bits the echo must hold between 9460 and 10320 samples. The upper bound is more
        // than a check: the comparison below reads as many source samples as were decoded and
        // would run past the end of the source without it.
        ASSERT_GE (samples.size(), block * (frames - 1));
        ASSERT_LE (samples.size(), source.size());
        EXPECT_TRUE (std::equal (samples.begin(), samples.end(), source.begin()));
        // The packets are bare frames. A leading "fLaC" would mean that a stream header had been
        // passed on as if it were audio.
        for (const auto& packet : echoed.at (o))
            EXPECT_NE (packet.substr (0, 4), "fLaC");
    }
    // Each packet must have been decoded on its own to one full block. The count is 12 for one
    // input and 24 for two, and it is waited for because the echo can be complete before the last
    // packet is on record.
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"AUDIO\"", "\"decoded\":" + std::to_string (block) }, frames * (size_t) p.inputs).size(),
               frames * (size_t) p.inputs);
}

INSTANTIATE_TEST_SUITE_P (AudioServerTest, AudioServerLosslessEcho,
                          testing::Values (LosslessCase { "flac16_stereo", 16, 44100, 2, 2 },
                                           LosslessCase { "flac16_mono_in", 16, 48000, 1, 2 },
                                           LosslessCase { "flac24_stereo", 24, 96000, 2, 2 },
                                           LosslessCase { "flac24_mono_in", 24, 88200, 1, 2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Opus is lossy, so this test cannot compare samples. It checks the number of packets, the length
// of each, and the level of the last one.
TEST (AudioServerTest, EchoesOpusAsPacketsOfOneFrame)
{
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 1, 2);
    ASSERT_TRUE (client.send (setCodec (1, 24, 256000, 48000)));
    ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

    int error = 0;
    auto* enc = opus_encoder_create (48000, 1, OPUS_APPLICATION_AUDIO, &error);
    ASSERT_EQ (error, OPUS_OK);
    opus_encoder_ctl (enc, OPUS_SET_BITRATE (256000));
    const int frames = 40;
    std::vector<float> frame (960);
    // At 256 kbit/s a frame of 20 ms takes about 640 bytes, so the buffer leaves ample room. The
    // encoder returns the bytes it really used, and only those are sent.
    unsigned char packet[4000];
    for (int f = 0; f < frames; ++f)
    {
        // The phase is computed from the position in the whole signal, f * 960 + i, so the sine
        // runs on across the frame borders. Starting anew in each frame would add clicks and
        // disturb the level measured at the end.
        for (int i = 0; i < 960; ++i)
            frame[(size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * 440.0f * (float) (f * 960 + i) / 48000.0f);
        const int n = opus_encode_float (enc, frame.data(), 960, packet, sizeof (packet));
        ASSERT_GT (n, 0);
        ASSERT_TRUE (client.send (audio (0, std::string (reinterpret_cast<char*> (packet), (size_t) n))));
    }
    opus_encoder_destroy (enc);

    // The server drops its decoder's first samples (the encoder's look-ahead), so the last
    // part-frame waits for more audio.
    const auto echoed = collectAudio (client, frames - 1, 2);
    for (int o = 0; o < 2; ++o)
    {
        SCOPED_TRACE ("output " + std::to_string (o));
        ASSERT_EQ (echoed.count (o), 1u);
        ASSERT_EQ (echoed.at (o).size(), (size_t) frames - 1);
        // Opus decoding depends on what came before, so each output gets a decoder of its own, fed
        // with its packets in order.
        auto* dec = opus_decoder_create (48000, 1, &error);
        // 5760 samples are 120 ms at 48 kHz, the most one Opus packet can hold, so a packet with
        // several frames would still fit and then fail the check for 960. The tail is overwritten
        // by each packet, which leaves only the last for the level, after the codec has settled.
        std::vector<float> out (5760), tail;
        for (const auto& p : echoed.at (o))
        {
            const int n = opus_decode_float (dec, reinterpret_cast<const unsigned char*> (p.data()), (opus_int32) p.size(),
                                             out.data(), 5760, 0);
            ASSERT_EQ (n, 960);
            tail.assign (out.begin(), out.begin() + n);
        }
        opus_decoder_destroy (dec);
        // A 0.5 sine has an RMS of about 0.354; two lossy passes keep it close.
        EXPECT_NEAR (rms (tail.data(), tail.size()), 0.354, 0.06);
    }
}

// One input is sent and two outputs are checked, so the rack's effect has to reach both. The
// CONFIGURE has no reply to wait for; it takes effect before the audio because it comes earlier in
// the same stream.
TEST (AudioServerTest, UnitsInTheRackChangeTheEchoWhenProcessingIsOn)
{
    AudioServerProcess server ({ "--process" });
    AudioServerClient client (server.getPort());
    grant (client, 1, 2);
    // The Pultec stand-in (12) alone in its position takes 6 dB off both outputs.
    ASSERT_TRUE (client.send (configure ({ { 12, 200 } })));
    ASSERT_TRUE (client.send (setCodec (0, 24, 512001, 48000)));
    ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

    const auto input = testSignal (24, 540 * 6, 7);
    for (const auto& packet : flacFrames (input, 24, 48000))
        ASSERT_TRUE (client.send (audio (0, packet)));

    const auto echoed = collectAudio (client, 5, 2);
    // 10^(-0.3) is about 0.501, so a sample of 1000 should come back as 501. The tolerance of 2
    // covers rounding to whole sample values along the way.
    const double factor = std::pow (10.0, -6.0 / 20.0);
    for (int o = 0; o < 2; ++o)
    {
        SCOPED_TRACE ("output " + std::to_string (o));
        const auto samples = decodeFlacFrames (echoed.at (o));
        ASSERT_GE (samples.size(), 540u * 5);
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR ((double) samples[i], input[i] * factor, 2.0) << "sample " << i;
    }
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"CONFIGURE\"", "\"rows\":[[12,200]]" }).size(), 1u);
}

//==============================================================================
TEST (AudioServerTest, StopsReadingOnRequest)
{
    // The fault takes effect on the first PING_REQ, after that ping's answer. The test waits for
    // READING_STOPPED before it goes on, as otherwise the second ping could still be read.
    AudioServerProcess server ({ "--fault", "stop-reading@PING_REQ:1" });
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);
    ASSERT_TRUE (client.send (pingReq()));
    ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());

    ASSERT_EQ (server.waitForRecord ({ "\"type\":\"READING_STOPPED\"" }).size(), 1u);
    // This send still succeeds, because the system's socket buffers accept a few bytes that nobody
    // reads. The missing answer is what shows that the server has stopped.
    ASSERT_TRUE (client.send (pingReq()));
    EXPECT_FALSE (client.receive (300ms).has_value());

    // Nothing drains the socket any more: a large write never completes.
    auto writer = std::async (std::launch::async, [&client] { return client.sendRaw (std::string (64 << 20, '\0')); });
    EXPECT_EQ (writer.wait_for (1s), std::future_status::timeout);
    // The record still has only the first ping and no DISCONNECTED line: the server neither read
    // on nor gave up the connection. From outside, that is what sets this fault apart from a
    // closed socket.
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"PING_REQ\"" }).size(), 1u);
    EXPECT_TRUE (server.recordLinesWith ({ "\"type\":\"DISCONNECTED\"" }).empty());
    // This must come before writer.get(). The write can end only when the connection does, so
    // asking for its result first would wait forever, and so would leaving the test, since a
    // future from std::async waits for its task when destroyed.
    server.stop();   // the connection goes, and with it the blocked write
    EXPECT_FALSE (writer.get());
}

TEST (AudioServerTest, BreaksItsOutputStreamOnRequest)
{
    // A fault is armed in one of two ways: on the command line with a trigger after the '@', where
    // it strikes behind the reply to that message, or at once through the control channel. Both
    // have to lead to the same bytes on the wire.
    struct Case
    {
        const char* fault;
        bool viaControl;
    };
    for (const Case c : { Case { "close-mid-frame@CONN_REQ", false }, Case { "bad-magic@CONN_REQ", false },
                          Case { "cut-header@CONN_REQ", false }, Case { "silent@CONN_REQ", false },
                          Case { "close-mid-frame", true }, Case { "close", true } })
    {
        SCOPED_TRACE (std::string (c.fault) + (c.viaControl ? " (control)" : ""));
        std::vector<std::string> args;
        if (! c.viaControl)
            args = { "--fault", c.fault };
        AudioServerProcess server (args);
        AudioServerClient client (server.getPort());
        grant (client, 2, 2);   // the reply that the trigger follows still arrives whole
        if (c.viaControl)
        {
            ASSERT_EQ (server.waitForRecord ({ "\"type\":\"CONN_REQ\"" }).size(), 1u);
            ASSERT_TRUE (server.control (std::string ("fault ") + c.fault));
        }
        // The fault has been ordered before this ping. What the ping brings back, if anything,
        // tells whether the server still reads and still writes.
        ASSERT_TRUE (client.send (pingReq()));

        // Cuts the trigger off: "bad-magic@CONN_REQ" becomes "bad-magic". Without an '@' find
        // returns npos, and substr then keeps the whole text.
        const std::string kind = std::string (c.fault).substr (0, std::string (c.fault).find ('@'));
        // A frame begins with eight bytes: the header word, then the payload length, both
        // little-endian. A read that ends early returns what it has, so the size alone separates a
        // whole header (8), a cut one (5) and silence (0).
        const auto header = client.readRaw (8, 500ms);
        if (kind == "close-mid-frame")
        {
            ASSERT_EQ (header.size(), 8u);
            EXPECT_EQ (framing::readLE32 (header.data()), framing::headerWord);
            const auto announced = framing::readLE32 (header.data() + 4);
            // Asks for the full announced length. Some of it must arrive and some must be missing,
            // which proves that the break falls inside the payload and not on a frame border.
            const auto rest = client.readRaw (announced, 1s);
            EXPECT_GT (rest.size(), 0u);
            EXPECT_LT (rest.size(), announced);
            EXPECT_TRUE (client.waitForClose (1s));
        }
        else if (kind == "bad-magic")
        {
            ASSERT_EQ (header.size(), 8u);
            EXPECT_NE (framing::readLE32 (header.data()), framing::headerWord);
            // The body of the broken frame is read and thrown away by its own length field. Only
            // then does the next read start on a frame border, where the answer to the ping is
            // expected.
            client.readRaw (framing::readLE32 (header.data() + 4), 1s);
            // The stream goes on after the broken frame: the ping is still answered.
            auto next = client.receive (1s);
            ASSERT_TRUE (next.has_value());
            EXPECT_EQ (next->msg_type(), Msg::PING_RSP);
        }
        else if (kind == "cut-header")
        {
            EXPECT_EQ (header.size(), 5u);
            EXPECT_TRUE (client.waitForClose (1s));
        }
        else if (kind == "silent")
        {
            EXPECT_TRUE (header.empty());
            // Silence is not a close: the socket stays open, and the recorded ping shows that the
            // server goes on reading while it writes nothing.
            EXPECT_FALSE (client.waitForClose (200ms));
            EXPECT_EQ (server.waitForRecord ({ "\"type\":\"PING_REQ\"" }).size(), 1u);
        }
        else if (kind == "close")
        {
            EXPECT_TRUE (header.empty());
            EXPECT_TRUE (client.waitForClose (1s));
        }
        EXPECT_EQ (server.waitForRecord ({ "\"type\":\"FAULT\"", "\"detail\":\"" + kind + "\"" }).size(), 1u);
    }
}

// The clients are held by pointer so that one of them can be destroyed in mid-test while the
// others stay connected.
TEST (AudioServerTest, ServesSeveralClientsAtOnce)
{
    AudioServerProcess server ({ "--ping-delay-ms", "30" });
    std::vector<std::unique_ptr<AudioServerClient>> clients;
    for (int i = 0; i < 3; ++i)
    {
        clients.push_back (std::make_unique<AudioServerClient> (server.getPort()));
        grant (*clients.back(), 1 + i % 2, 2);
    }
    // All three pings are sent before any answer is read, so the delayed replies are pending
    // together. A server that finished one client before turning to the next would not get past
    // the grants in the loop above.
    for (auto& c : clients)
        ASSERT_TRUE (c->send (pingReq()));
    for (auto& c : clients)
        EXPECT_TRUE (c->receiveType (Msg::PING_RSP).has_value());

    // Destroying the client closes its connection. Clients are numbered from 1 in the order they
    // connect, so index 1 is the one recorded as client 2. The third client must notice nothing of
    // it.
    clients[1].reset();
    EXPECT_EQ (server.waitForRecord ({ "\"client\":2", "\"type\":\"DISCONNECTED\"" }).size(), 1u);
    ASSERT_TRUE (clients[2]->send (pingReq()));
    EXPECT_TRUE (clients[2]->receiveType (Msg::PING_RSP).has_value());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (server.recordLinesWith ({ "\"client\":" + std::to_string (n), "\"type\":\"CONN_REQ\"" }).size(), 1u);
}

// The units come from a file: another by --units, and a malformed one stops the start with the
// file and line named.
TEST (AudioServerTest, ReadsItsUnitsFromAFile)
{
    const auto folder = juce::File::createTempFile ("units");
    ASSERT_TRUE (folder.createDirectory());
    // Runs the program directly instead of through AudioServerProcess, whose constructor throws
    // when the server does not start: here the exit code and the printed text are what is being
    // tested. The limit of one second ends a server that did start, so a good file gives exit code
    // 0.
    const auto run = [] (const juce::File& units) {
        const juce::StringArray command { AudioServerProcess::binaryPath().string(), "--units", units.getFullPathName(),
                                          "--max-seconds", "1" };
        const auto result = tessivar::test::runTool (
            command, tessivar::test::scaledMs (5000), [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); }, true);
        return std::make_pair (result.exitCode, result.output);
    };

    const auto good = folder.getChildFile ("good.txt");
    ASSERT_TRUE (good.replaceWithText ("# one unit\nunit|UA_1176|UA_1176_1|One|limiter|7|2|1|Maker|none|0|0|\n"));
    const auto [goodExit, goodOutput] = run (good);
    EXPECT_EQ (goodExit, 0) << goodOutput;
    EXPECT_TRUE (goodOutput.contains ("listening on 127.0.0.1:")) << goodOutput;

    // Each text is wrong in one respect: an id used twice, an id that is not a number, an unknown
    // flag, a row without its colon, and a file with nothing but a comment. The line number counts
    // from 1 and is left out where the fault belongs to the file as a whole.
    const struct
    {
        const char* text;
        const char* message;
    } bad[] {
        { "unit|UA_1176|UA_1176_1|One|limiter|7|2|1|Maker|none|0|0|\nunit|UA_1176|UA_1176_2|Two|limiter|7|2|1|Maker|none|0|0|\n",
          ":2: a second unit with id 7" },
        { "unit|UA_1176|UA_1176_1|One|limiter|seven|2|1|Maker|none|0|0|\n", ":1: " },
        { "unit|UA_1176|UA_1176_1|One|limiter|7|2|1|Maker|none|0|0|gone\n", ":1: unknown flag" },
        { "chain|1|Mix|compressor|11-11\n", ":1: bad row" },
        { "# nothing\n", ": no units" },
    };
    for (const auto& b : bad)
    {
        SCOPED_TRACE (b.text);
        const auto file = folder.getChildFile ("bad.txt");
        ASSERT_TRUE (file.replaceWithText (b.text));
        const auto [exitCode, output] = run (file);
        EXPECT_EQ (exitCode, 1);
        // The message must follow the full path directly, as in "bad.txt:2: a second unit with id
        // 7", so that the reader can go straight to the line.
        EXPECT_TRUE (output.contains (file.getFullPathName() + b.message)) << output;
    }
    EXPECT_EQ (run (folder.getChildFile ("missing.txt")).first, 1);
    folder.deleteRecursively();
}

// Each block has its own server, which is gone before the next starts. A regular end gives exit
// code 0 whatever caused it; a process killed outright by the signal would not.
TEST (AudioServerTest, EndsOnSignalEndOfControlInputAndTimeLimit)
{
    {
        AudioServerProcess server;
        AudioServerClient client (server.getPort());
        grant (client, 2, 2);
        ASSERT_EQ (::kill (server.getPid(), SIGTERM), 0);
        EXPECT_EQ (server.waitForExit (3s), 0);
        EXPECT_TRUE (client.waitForClose (1s));
    }
    {
        AudioServerProcess server;
        server.closeControl();
        EXPECT_EQ (server.waitForExit (3s), 0);
    }
    {
        AudioServerProcess server ({ "--max-seconds", "1" });
        EXPECT_EQ (server.waitForExit (4s), 0);
        EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"STOPPED\"" }).size(), 1u);
    }
    {
        // A port already taken, or a command line it does not understand, and it never starts.
        AudioServerProcess first;
        // The first server keeps its port for the length of the block, which makes the clash
        // certain. In the three cases here the constructor itself throws, so no half-started
        // process is left for the test to handle.
        EXPECT_THROW (AudioServerProcess ({ "--port", std::to_string (first.getPort()) }), std::runtime_error);
        EXPECT_THROW (AudioServerProcess ({ "--fault", "explode" }), std::runtime_error);
        EXPECT_THROW (AudioServerProcess ({ "--ping-delay-ms", "-5" }), std::runtime_error);
    }
}

//==============================================================================
TEST (AudioServerTest, RecordsTheKeyFieldsOfWhatItReceives)
{
    // Sends one message of many kinds over a single connection and only then reads the record.
    // Each case lists fragments that must all stand in one line, and exactly one line may match,
    // so the values have to stay distinct between the cases.
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);

    // The length equals that of a preset block, and the first and last bytes are those of a system
    // exclusive message. In between, i * 7 % 128 keeps each byte below 128. The content is a mere
    // pattern, so the block verdict has to be "bad" while the data is still recorded in full.
    std::string sysex (157, '\0');
    for (size_t i = 0; i < sysex.size(); ++i)
        sysex[i] = (char) (i * 7 % 128);
    sysex.front() = (char) 0xF0;
    sysex.back() = (char) 0xF7;
    const auto sysexHex = lowerHex (sysex);

    struct Case
    {
        const char* name;
        Msg message;
        std::vector<std::string> fragments;
    };
    std::vector<Case> cases;
    {
        Msg m;
        m.set_msg_type (Msg::MIDI_CMD);
        m.mutable_midi_cmd()->set_equip_id (14);
        m.mutable_midi_cmd()->set_data (sysex);
        cases.push_back ({ "system exclusive", m,
                           { "\"equip_id\":14", "\"data_len\":157", "\"data\":\"" + sysexHex + "\"", "\"reverb_block\":\"bad\"" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::SET_CONTROL);
        m.mutable_set_control()->set_equip_id (5);
        m.mutable_set_control()->set_ctrl_id (2);
        m.mutable_set_control()->set_value (0.5f);
        // The expected bytes follow from the protobuf encoding of the three values above: 0805 is
        // unit 5, 1002 is control 2, and 1d0000003f is the float 0.5 stored with its lowest byte
        // first.
        cases.push_back ({ "control", m, { "\"ctrl_id\":2", "\"value\":0.5", "\"hex\":\"08074a0908051002" "1d0000003f\"" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::AUDIO_CMD);
        m.mutable_audio_cmd()->set_cmd (ClientAudio::msg_audio_cmd::AUDIO_RESET);
        m.mutable_audio_cmd()->set_delay_ms (1200);
        cases.push_back ({ "audio command", m, { "\"cmd\":3", "\"delay_ms\":1200" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::CLIENT_INFO);
        m.mutable_client_info()->set_sample_rate (44100);
        m.mutable_client_info()->set_block_size (512);
        cases.push_back ({ "client info", m, { "\"sample_rate\":44100", "\"block_size\":512" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::MODIFY_QUEUE_SIZE);
        m.mutable_modify_queue_size()->set_channel (1);
        // 20.5, like the other fractions in this test, is exact in binary, so its decimal text in
        // the record is certain and a plain search for the string is enough.
        m.mutable_modify_queue_size()->set_delta_ms (-20.5);
        cases.push_back ({ "queue change", m, { "\"channel\":1", "\"delta_ms\":-20.5" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::QUEUE_SIZE);
        m.mutable_queue_size()->add_fill_ms (10.5);
        // A whole number is written without a decimal point: 11, next to 10.5.
        m.mutable_queue_size()->add_fill_ms (11);
        cases.push_back ({ "queue size", m, { "\"fill_ms\":[10.5,11]", "\"underflow\":false" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::SET_AUDIO_LINK);
        auto& l = *m.mutable_set_audio_link();
        l.set_slot (3);
        l.set_mix (0.25f);
        l.set_gain_left (1.0f);
        l.set_gain_right (2.0f);
        l.set_mid_side (true);
        cases.push_back ({ "audio link", m, { "\"slot\":3", "\"mix\":0.25", "\"gain_right\":2", "\"mid_side\":true" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::AUDIO);
        // The type says AUDIO while the member that is set is the indicator. The record must show
        // both as they are, the type by name and the member by number, with zero audio bytes
        // because there is no audio member to read.
        m.mutable_indicator()->set_equip_id (3);
        cases.push_back ({ "type and member disagree", m, { "\"type\":\"AUDIO\"", "\"member\":10", "\"bytes\":0" } });
    }

    for (const auto& c : cases)
        ASSERT_TRUE (client.send (c.message));
    // The ping serves as a barrier. Messages are handled in the order they arrive, so once its
    // answer is here the earlier ones are on record, and the lookups below need no waiting.
    ASSERT_TRUE (client.send (pingReq()));
    ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // On a mismatch the output shows all received lines, since a missing match alone would not
        // tell which field differs.
        EXPECT_EQ (server.recordLinesWith (c.fragments).size(), 1u)
            << testing::PrintToString (server.recordLinesWith ({ "\"dir\":\"in\"" }));
    }
}

// Each MIDI_CMD is checked as a reverb program block: length, F0 and F7, 7-bit bytes, CRC nibbles.
TEST (AudioServerTest, ChecksReverbProgramBlocks)
{
    namespace F = BricBlockFormat;
    // The default system block is sealed here so that its checksum fits its content. The factory
    // preset is used as it comes, and its length of 157 is asserted because the table below
    // addresses bytes by their position.
    auto system = F::bricSystemDefault();
    F::sealBlock (system.data(), system.size());
    const auto preset = bricFactoryPresets()[0].block();
    ASSERT_EQ (preset.size(), 157u);

    // The block is taken by value, so each case starts from the valid one. Resealing decides which
    // rule is being tested: with it the checksum fits again and only the changed byte can be at
    // fault; without it the checksum is stale.
    const auto changed = [] (std::vector<std::uint8_t> b, std::size_t at, std::uint8_t value, bool reseal) {
        b[at] = value;
        if (reseal)
            F::sealBlock (b.data(), b.size());
        return b;
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* verdict;
    };
    // In the preset, index 156 is the closing byte and 155 is the last checksum nibble; flipping
    // its lowest bit keeps it a legal value that no longer fits. The byte 0x85 is resealed, so its
    // top bit alone has to cause the refusal. In the system block index 76 is the last byte.
    const Case cases[] = {
        { "system block", system, "system" },
        { "preset block", preset, "preset" },
        { "data byte changed after sealing", changed (system, 20, 0x05, false), "bad" },
        { "crc nibble off", changed (preset, 155, (std::uint8_t) (preset[155] ^ 1), false), "bad" },
        { "byte with its top bit set", changed (preset, 100, 0x85, true), "bad" },
        { "no end of exclusive", changed (system, 76, 0x7F, false), "bad" },
        { "no start of exclusive", changed (preset, 0, 0x00, false), "bad" },
        { "one byte short", std::vector<std::uint8_t> (system.begin(), system.end() - 1), "bad" },
        { "empty", {}, "bad" },
    };

    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        Msg m;
        m.set_msg_type (Msg::MIDI_CMD);
        // The unit id serves only as a tag here: 100 plus the row number lets each verdict be
        // found in the record, even where several rows expect the same one.
        m.mutable_midi_cmd()->set_equip_id (100 + (int) i);
        m.mutable_midi_cmd()->set_data (std::string (cases[i].bytes.begin(), cases[i].bytes.end()));
        ASSERT_TRUE (client.send (m));
    }
    ASSERT_TRUE (client.send (pingReq()));
    ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (server.recordLinesWith ({ "\"equip_id\":" + std::to_string (100 + i),
                                             "\"reverb_block\":\"" + std::string (cases[i].verdict) + "\"" }).size(), 1u);
    }
}

// The order matters: the broken frames and packets come first on a connection that must live on,
// then the wrong header word that ends it, then a second client that shows the server itself has
// kept running.
TEST (AudioServerTest, SurvivesBrokenInput)
{
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 1, 1);
    ASSERT_TRUE (client.send (setCodec (0, 16, 512001, 44100)));
    ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

    // A payload that does not parse and an empty frame are recorded and passed over.
    ASSERT_TRUE (client.sendRaw (framing::frame ("\xff\xff\xff\xff")));
    ASSERT_TRUE (client.sendRaw (framing::frame ("")));

    // Broken audio packets decode to nothing and leave the decoder fit for the next packet.
    const auto input = testSignal (16, 860 * 8, 3);
    const auto frames = flacFrames (input, 16, 44100);
    // Three kinds of bad packet: plain text, the first half of a real frame, and seven bytes that
    // begin like one. The last is built with an explicit length because it contains a zero byte,
    // at which a C string would end.
    ASSERT_TRUE (client.send (audio (0, "not a flac frame at all")));
    ASSERT_TRUE (client.send (audio (0, frames[0].substr (0, frames[0].size() / 2))));
    ASSERT_TRUE (client.send (audio (0, std::string ("\xff\xf8\x69\x08\x00\x0d\x2a", 7))));
    // The whole signal follows, beginning with the very frame that was just sent in half. The echo
    // has to match the input from its first sample, so nothing of the half frame may have been
    // kept.
    for (const auto& f : frames)
        ASSERT_TRUE (client.send (audio (0, f)));

    const auto echoed = collectAudio (client, frames.size() - 1, 1);
    ASSERT_EQ (echoed.count (0), 1u);
    const auto samples = decodeFlacFrames (echoed.at (0));
    ASSERT_GE (samples.size(), 860u * (frames.size() - 1));
    EXPECT_TRUE (std::equal (samples.begin(), samples.end(), input.begin()));

    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"UNPARSABLE\"", "\"len\":4" }).size(), 1u);
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"EMPTY\"" }).size(), 1u);
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"AUDIO\"", "\"decoded\":0" }).size(), 3u);

    // A wrong header word ends the connection: the stream cannot be trusted after it.
    ASSERT_TRUE (client.sendRaw (framing::header (0x12345678u, 2) + "\x08\x0e"));
    EXPECT_TRUE (client.waitForClose (2s));
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"BAD_FRAME\"", "\"reason\":\"bad-header\"", "\"hex\":\"7856341202000000\"" }).size(), 1u);
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"DISCONNECTED\"", "\"detail\":\"bad-header\"" }).size(), 1u);

    // Audio before any codec is recorded and dropped.
    AudioServerClient second (server.getPort());
    grant (second, 1, 1);
    ASSERT_TRUE (second.send (audio (0, frames[1])));
    ASSERT_TRUE (second.send (pingReq()));
    // A plain receive: the answer to the ping has to be the next message, so no echo and no error
    // message may come before it for the dropped audio.
    auto next = second.receive();
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->msg_type(), Msg::PING_RSP);
    EXPECT_EQ (server.recordLinesWith ({ "\"client\":2", "\"dropped\":\"no codec\"" }).size(), 1u);
}

//==============================================================================
namespace
{
// Returns the first status for the unit, or nullptr when it is not listed. The pointer leads into
// the message, so it must not be used after the message is gone.
const ClientAudio::equip_status* statusOf (const Msg& m, int equipId)
{
    for (const auto& s : m.status_rsp().status())
        if (s.equip_id() == equipId)
            return &s;
    return nullptr;
}

/** Statuses until one satisfies `wanted`; the last one seen when none does in time. */
std::optional<Msg> waitForStatus (AudioServerClient& client, const std::function<bool (const Msg&)>& wanted,
                                  std::chrono::milliseconds timeout)
{
    // The deadline is fixed once, and each wait below gets only what is left of it. Statuses that
    // arrive but do not match therefore cannot stretch the total time.
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::optional<Msg> last;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return last;
        auto m = client.receiveType (Msg::STATUS_RSP, left);
        if (! m)
            return last;
        // The latest status is kept even when it does not match, so that a failing test can show
        // what it saw. Callers that need a match must apply their condition again to the result,
        // since a filled optional proves only that some status came.
        last = m;
        if (wanted (*m))
            return last;
    }
}

/** The frames in a run of raw bytes, up to the first one that is cut short or has a wrong word. */
std::vector<std::string> splitFrames (const std::string& raw)
{
    std::vector<std::string> payloads;
    size_t at = 0;
    // The position never passes the end, so the subtraction cannot wrap, and a rest shorter than a
    // header stops the loop before it is read.
    while (raw.size() - at >= 8 && framing::readLE32 (raw.data() + at) == framing::headerWord)
    {
        const auto length = framing::readLE32 (raw.data() + at + 4);
        // The length is compared with what is left instead of being added to the position first.
        // With 20 bytes in hand, a length of 12 just fits behind the header and 13 ends the split.
        if (length > raw.size() - at - 8)
            break;
        payloads.push_back (raw.substr (at + 8, length));
        at += 8 + length;
    }
    return payloads;
}

// A payload that does not parse fails the test but is still added, so the number of messages goes
// on matching the number of frames.
std::vector<Msg> parseAll (const std::string& raw)
{
    std::vector<Msg> messages;
    for (const auto& payload : splitFrames (raw))
    {
        Msg m;
        EXPECT_TRUE (m.ParseFromString (payload));
        messages.push_back (m);
    }
    return messages;
}

// A positive delta asks for silence to be inserted and a negative one for audio to be dropped,
// both in milliseconds.
Msg modifyQueue (int channel, double deltaMs)
{
    Msg m;
    m.set_msg_type (Msg::MODIFY_QUEUE_SIZE);
    m.mutable_modify_queue_size()->set_channel (channel);
    m.mutable_modify_queue_size()->set_delta_ms (deltaMs);
    return m;
}

/** Every message until the stream has been quiet for `quiet`. */
std::vector<Msg> drain (AudioServerClient& client, std::chrono::milliseconds quiet = 500ms)
{
    // The quiet time starts again with each message, so this returns only on a connection that
    // falls silent. With a server that sends statuses more often than that it would not end.
    std::vector<Msg> all;
    while (auto m = client.receive (quiet))
        all.push_back (*m);
    return all;
}
} // namespace

TEST (AudioServerTest, StatusFollowsRacksCreditsAndTheClock)
{
    // A period of one second is long against the 400 ms allowed for each change below, which is
    // how a status caused by a change is told from one that was merely due.
    AudioServerProcess server ({ "--status-ms", "1000", "--credits", "50" });
    AudioServerClient a (server.getPort());
    // The request is sent by hand rather than through grant(), because the order of the first two
    // messages is itself under test.
    ASSERT_TRUE (a.send (connReq (2, 2)));

    // The grant comes first and its status right behind it.
    auto rsp = a.receive();
    ASSERT_TRUE (rsp && rsp->msg_type() == Msg::CONN_RSP);
    auto first = a.receive (500ms);
    ASSERT_TRUE (first && first->msg_type() == Msg::STATUS_RSP);
    EXPECT_FLOAT_EQ (first->status_rsp().credits(), 50.0f);
    EXPECT_EQ (first->status_rsp().cost_per_hour(), 0.0f);
    EXPECT_EQ (first->status_rsp().status_size(), rsp->conn_rsp().equip_size());

    using S = ClientAudio::equip_status;
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    // These rows follow the unit fixture: 12 is free of charge, 14 is reserved twice, and 18 is in
    // use by somebody else although its state is free. State and use are separate fields, so each
    // is compared by itself.
    const struct
    {
        int id;
        int state;
        double minPerCredit;
        int reservations;
        int inUse;
    } units[] { { 11, S::STATE_FREE, 2.0, 0, S::USE_FREE },     { 12, S::STATE_FREE, 0.0, 0, S::USE_FREE },
                { 14, S::STATE_RESERVED, 1.5, 2, S::USE_FREE }, { 18, S::STATE_FREE, 1.0, 0, S::USE_ELSEWHERE } };
    for (const auto& u : units)
    {
        SCOPED_TRACE ("unit " + std::to_string (u.id));
        const auto* s = statusOf (*first, u.id);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->state(), u.state);
        EXPECT_EQ (s->min_per_credit(), u.minPerCredit);
        EXPECT_EQ (s->in_use(), u.inUse);
        ASSERT_EQ (s->reservations_size(), u.reservations);
        for (const auto& r : s->reservations())
        {
            // Both reservations must lie ahead of the present and must not be empty.
            EXPECT_GT (r.start_ms(), nowMs);
            EXPECT_GT (r.end_ms(), r.start_ms());
        }
    }

    // Each change reaches the clients it concerns at once, long before the next second is up.
    AudioServerClient b (server.getPort());
    // The steps build on each other and cannot be reordered. Each acts through one client and
    // reads the result through the one named as observer, because the same unit is "in rack" for
    // its owner and "elsewhere" for the other. A cost of 0 after b connects shows that costs are
    // counted per client.
    const struct
    {
        const char* name;
        std::function<void()> act;
        AudioServerClient& observer;
        std::map<int, int> inUse;
        float costPerHour;
    } steps[] {
        { "a racks 11 and 12", [&] { a.send (configure ({ { 11, 11 }, { 12, 200 } })); }, a,
          { { 11, S::USE_IN_RACK }, { 12, S::USE_IN_RACK }, { 13, S::USE_FREE }, { 18, S::USE_ELSEWHERE } }, 30.0f },
        { "b connects", [&] { b.send (connReq (1, 2)); }, b,
          { { 11, S::USE_ELSEWHERE }, { 12, S::USE_ELSEWHERE }, { 13, S::USE_FREE } }, 0.0f },
        { "b racks 13", [&] { b.send (configure ({ { 13, 200 } })); }, a,
          { { 11, S::USE_IN_RACK }, { 13, S::USE_ELSEWHERE } }, 30.0f },
        { "a releases everything", [&] { a.send (configure ({})); }, b,
          { { 11, S::USE_FREE }, { 12, S::USE_FREE }, { 13, S::USE_IN_RACK } }, 15.0f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        auto matches = [&step] (const Msg& m) {
            // Only the units a step names are compared. A unit missing from the status counts as a
            // mismatch, and the cost has to fit in the same message, so a half-updated status is
            // not accepted.
            for (const auto& [id, use] : step.inUse)
                if (statusOf (m, id) == nullptr || statusOf (m, id)->in_use() != use)
                    return false;
            return m.status_rsp().cost_per_hour() == step.costPerHour;
        };
        const auto seen = waitForStatus (step.observer, matches, 400ms);
        ASSERT_TRUE (seen.has_value());
        // The condition is applied again because the wait also returns a status that did not
        // match.
        EXPECT_TRUE (matches (*seen)) << "in use of 11: " << statusOf (*seen, 11)->in_use();
    }

    // Left alone, a status comes every second, and a priced rack uses up credits.
    auto one = b.receiveType (Msg::STATUS_RSP, 1500ms);
    // The clock starts when one status has just arrived, so the gap to the next covers a whole
    // period.
    const auto t1 = std::chrono::steady_clock::now();
    auto two = b.receiveType (Msg::STATUS_RSP, 1500ms);
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - t1).count();
    ASSERT_TRUE (one && two);
    EXPECT_NEAR ((double) gap, 1000.0, 150.0);
    // At 15 credits an hour one second uses about 0.004 credits: enough to show in a float near
    // 50, and far too little to reach the lower bound of 49.9 within this test.
    EXPECT_LT (two->status_rsp().credits(), one->status_rsp().credits());
    EXPECT_GT (two->status_rsp().credits(), 49.9f);

    ASSERT_TRUE (server.control ("credits 7.5"));
    // Charging still runs, so the balance may have sunk a little by the time it is seen; hence the
    // tolerance. Once charging is off, the same kind of check below can demand exactly 0.5.
    const auto topped = waitForStatus (b, [] (const Msg& m) { return std::fabs (m.status_rsp().credits() - 7.5f) < 0.01f; }, 400ms);
    ASSERT_TRUE (topped.has_value());
    EXPECT_NEAR (topped->status_rsp().credits(), 7.5f, 0.01f);
    EXPECT_FALSE (server.waitForRecord ({ "\"type\":\"STATUS_RSP\"", "\"dir\":\"out\"", "\"in_rack\":[13]" }).empty());

    // With charging off the balance stays exactly where it was set.
    ASSERT_TRUE (server.control ("charging off"));
    ASSERT_TRUE (server.control ("credits 0.5"));
    ASSERT_TRUE (waitForStatus (b, [] (const Msg& m) { return m.status_rsp().credits() == 0.5f; }, 400ms).has_value());
    // This waits for a status after the one that showed the new balance. Time has passed by then,
    // so an unchanged value means that nothing was charged.
    const auto later = b.receiveType (Msg::STATUS_RSP, 1500ms);
    ASSERT_TRUE (later.has_value());
    EXPECT_EQ (later->status_rsp().credits(), 0.5f);
}

//==============================================================================
TEST (AudioServerTest, QueueChangesInsertOrDropSilenceInTheReturnedStream)
{
    constexpr size_t frame = 860;   // 16-bit FLAC frames; 10 ms at 48 kHz is 480 samples
    const auto input = testSignal (16, frame * 10, 5);
    // The range includes from and excludes to. With join it lets the expected streams below be
    // written as pieces of the input with silence between them.
    auto slice = [&input] (size_t from, size_t to) { return std::vector<int32_t> (input.begin() + (long) from, input.begin() + (long) to); };
    auto join = [] (std::initializer_list<std::vector<int32_t>> parts) {
        std::vector<int32_t> all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<int32_t> zeros480 (480, 0), zeros960 (960, 0);

    struct Change
    {
        // The change goes out just before the frame with this index, so 2 means after 1720 samples
        // have been sent. The changes of a case must be listed in rising order, since they are
        // walked through once alongside the frames.
        size_t afterFrames;
        int channel;
        double deltaMs;
    };
    const struct
    {
        const char* name;
        std::vector<Change> changes;
        std::vector<int32_t> expected;
        double fillMs;                   // the last reported queue
        const char* recorded;            // in the MODIFY_QUEUE_SIZE line; nullptr: no change sent
        std::vector<std::string> args = {};
    } cases[] {
        { "insert 10 ms", { { 2, 0, 10.0 } }, join ({ slice (0, 1720), zeros480, slice (1720, 8600) }), 10.0, "\"applied_samples\":480" },
        { "drop 10 ms", { { 2, 0, -10.0 } }, join ({ slice (0, 1720), slice (2200, 8600) }), 0.0, "\"applied_samples\":-480" },
        { "drop truncates toward zero", { { 3, 0, -10.4 } }, join ({ slice (0, 2580), slice (3079, 8600) }), 0.0, "\"applied_samples\":-499" },
        { "insert, then drop as much", { { 2, 0, 20.0 }, { 5, 0, -20.0 } },
          join ({ slice (0, 1720), zeros960, slice (1720, 4300 - 960), slice (4300, 8600) }), 0.0, "\"applied_samples\":-960" },
        { "unknown channel", { { 2, 3, 10.0 } }, input, 0.0, "\"ignored\":\"unknown channel or value\"" },
        { "a queue from the start", {}, join ({ zeros480, input }), 10.0, nullptr, { "--queue-ms", "10" } },
        // Carried out on the stream at once: the queue keeps its 10 ms, the silence goes behind
        // what was received (which leaves at once), and a drop takes from what arrives next.
        { "at once: insert 10 ms", { { 2, 0, 10.0 } }, join ({ zeros480, slice (0, 1720), zeros480, slice (1720, 8600) }), 10.0,
          "\"applied_samples\":480", { "--queue-ms", "10", "--modify-queue", "at-once" } },
        { "at once: drop 10 ms", { { 2, 0, -10.0 } }, join ({ zeros480, slice (0, 1720), slice (2200, 8600) }), 10.0,
          "\"applied_samples\":-480", { "--queue-ms", "10", "--modify-queue", "at-once" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy, because the table is constant and the report period is added for every case.
        auto args = c.args;
        // The longest period there is: the first report goes with the first audio, however long
        // the machine has been up, and the later ones only where a change forces them.
        args.insert (args.end(), { "--queue-report-ms", "3600000" });
        AudioServerProcess server (args);
        AudioServerClient client (server.getPort());
        grant (client, 1, 2);
        ASSERT_TRUE (client.send (setCodec (0, 16, 512001, 48000)));
        ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

        const auto frames = flacFrames (input, 16, 48000);
        ASSERT_EQ (frames.size(), 10u);
        auto change = c.changes.begin();
        for (size_t f = 0; f < frames.size(); ++f)
        {
            for (; change != c.changes.end() && change->afterFrames == f; ++change)
                ASSERT_TRUE (client.send (modifyQueue (change->channel, change->deltaMs)));
            ASSERT_TRUE (client.send (audio (0, frames[f])));
        }

        std::map<int, std::vector<std::string>> echoed;
        std::optional<Msg> lastQueue;
        // The queue settles only when the stream falls silent, so everything is collected first.
        // Later queue reports replace earlier ones, and the last tells the state after all the
        // changes.
        for (const auto& m : drain (client))
        {
            if (m.msg_type() == Msg::AUDIO)
                echoed[m.audio().channel()].push_back (m.audio().data());
            if (m.msg_type() == Msg::QUEUE_SIZE)
                lastQueue = m;
        }
        for (int o = 0; o < 2; ++o)
        {
            SCOPED_TRACE ("output " + std::to_string (o));
            const auto samples = decodeFlacFrames (echoed[o]);
            // What the queue and the encoder still hold stays behind; the rest is exactly as expected.
            ASSERT_GE (samples.size() + 960 + frame, c.expected.size());
            ASSERT_LE (samples.size(), c.expected.size());
            EXPECT_TRUE (std::equal (samples.begin(), samples.end(), c.expected.begin()));
        }
        ASSERT_TRUE (lastQueue.has_value());
        // There is one fill level per output, here two, although only one input was connected.
        // Both outputs carry the same source and must report the same level.
        ASSERT_EQ (lastQueue->queue_size().fill_ms_size(), 2);
        for (double fill : lastQueue->queue_size().fill_ms())
            EXPECT_DOUBLE_EQ (fill, c.fillMs);
        EXPECT_FALSE (lastQueue->queue_size().underflow());
        if (c.recorded != nullptr)
        {
            EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"MODIFY_QUEUE_SIZE\"", c.recorded }).size(), 1u);
        }
    }
}

//==============================================================================
TEST (AudioServerTest, MetersTravelBesideTheEchoedAudio)
{
    AudioServerProcess server ({ "--session", "--process" });
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);
    // Slot 0: the 1176 stand-in (soft clip, two indicators); slot 1: the Pultec (-6 dB, none).
    ASSERT_TRUE (client.send (configure ({ { 11, 11 }, { 12, 200 } })));
    ASSERT_TRUE (client.send (setCodec (0, 24, 512001, 48000)));
    ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

    // As the client sends them: each channel's packets of a stretch, one channel after the other.
    const auto left = flacFrames (testSignal (24, 540 * 12, 1), 24, 48000);
    const auto right = flacFrames (testSignal (24, 540 * 12, 2), 24, 48000);
    for (size_t f = 0; f < left.size(); ++f)
    {
        ASSERT_TRUE (client.send (audio (0, left[f])));
        ASSERT_TRUE (client.send (audio (1, right[f])));
    }

    const auto all = drain (client);
    // The positions in the order of arrival are kept, since the test asks when the meters come as
    // well as what they say.
    std::vector<size_t> audioAt, meterAt;
    std::set<std::pair<int, int>> indicators;
    std::set<int> slots;
    std::optional<Msg> lastSlot0, lastSlot1, lastLevel, lastQueue;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& m = all[i];
        switch (m.msg_type())
        {
            case Msg::AUDIO: audioAt.push_back (i); break;
            case Msg::INDICATOR:
                meterAt.push_back (i);
                indicators.insert ({ m.indicator().equip_id(), m.indicator().ind_id() });
                // Indicator 0 is the one compared with the slot level below. The last message of
                // each kind is used, so that both describe the same final stretch of audio.
                if (m.indicator().ind_id() == 0)
                    lastLevel = m;
                break;
            case Msg::AUDIO_LINK_IND:
                meterAt.push_back (i);
                slots.insert (m.audio_link_ind().slot());
                (m.audio_link_ind().slot() == 0 ? lastSlot0 : lastSlot1) = m;
                break;
            case Msg::QUEUE_SIZE: lastQueue = m; break;
            default: break;
        }
    }

    // Only the unit with indicators reports them; every occupied slot reports its meters.
    EXPECT_EQ (indicators, (std::set<std::pair<int, int>> { { 11, 0 }, { 11, 1 } }));
    EXPECT_EQ (slots, (std::set<int> { 0, 1 }));
    // In between the audio, not in a lump before or after it.
    ASSERT_FALSE (audioAt.empty() || meterAt.empty());
    // One meter has to follow the first audio, and more audio has to follow that meter. Meters
    // sent in one block before or after the echo would fail one of the two.
    EXPECT_LT (audioAt.front(), meterAt.front());
    EXPECT_GT (audioAt.back(), meterAt.front());

    // The meters read the audio as it leaves each slot: the Pultec halves what the 1176 gave it.
    ASSERT_TRUE (lastSlot0 && lastSlot1 && lastLevel);
    const auto& s0 = lastSlot0->audio_link_ind();
    const auto& s1 = lastSlot1->audio_link_ind();
    for (float level : { s0.level_left(), s0.level_right() })
    {
        EXPECT_GT (level, 0.3f);
        EXPECT_LT (level, 1.0f);
    }
    // The ratio should be about 0.501, the gain of the second unit alone. Dividing by the level of
    // slot 0 takes the soft clipping of the first unit out of the comparison.
    EXPECT_NEAR (s1.level_left() / s0.level_left(), std::pow (10.0, -6.0 / 20.0), 1e-4);
    EXPECT_NEAR (s1.level_right() / s0.level_right(), std::pow (10.0, -6.0 / 20.0), 1e-4);
    EXPECT_FALSE (s0.clip_left() || s0.clip_right() || s1.clip_left() || s1.clip_right());
    // The indicator shows the louder of the two channels in decibels: a level of 0.5 would read
    // -6.02.
    EXPECT_NEAR (lastLevel->indicator().value(), 20.0 * std::log10 (std::max (s0.level_left(), s0.level_right())), 1e-3);

    ASSERT_TRUE (lastQueue.has_value());
    EXPECT_EQ (lastQueue->queue_size().fill_ms_size(), 2);
    // The record counts what went out together with an audio message: the two indicators of unit
    // 11 and one meter for each of the two occupied slots.
    EXPECT_FALSE (server.recordLinesWith ({ "\"type\":\"AUDIO\"", "\"indicators\":2", "\"slot_meters\":2" }).empty());
}

//==============================================================================
TEST (AudioServerTest, ControlCommandsSpeakToEveryClient)
{
    using S = ClientAudio::equip_status;
    // The cases run in order against one server and share its state: the status in the second
    // follows the rack set in the first, and the unit cases all alter unit 12. Each case must
    // bring exactly one message to each client, since one left over would be taken for the answer
    // to the next case.
    const struct
    {
        const char* name;
        std::vector<std::string> commands;
        int type;
        std::function<void (const Msg&)> check;
    } cases[] {
        { "the server sets the rack", { "configure 11:11,77:77,13:200" }, Msg::CONFIGURE,
          [] (const Msg& m) {
              std::vector<std::pair<int, int>> rows;
              for (const auto& r : m.configure().rows())
                  rows.emplace_back (r.left_id(), r.right_id());
              EXPECT_EQ (rows, (std::vector<std::pair<int, int>> { { 11, 11 }, { 77, 77 }, { 13, 200 } }));
          } },
        { "its status follows that rack", { "credits 12.5", "status" }, Msg::STATUS_RSP,
          [] (const Msg& m) {
              EXPECT_EQ (statusOf (m, 11)->in_use(), S::USE_IN_RACK);
              EXPECT_EQ (statusOf (m, 13)->in_use(), S::USE_IN_RACK);
              EXPECT_EQ (statusOf (m, 12)->in_use(), S::USE_FREE);
              // Unit 77 can be placed in a rack although no such unit is offered. It then has no
              // status and adds nothing to the cost: unit 11 gives 30 and unit 13 gives 15, which
              // makes the 45.
              EXPECT_EQ (statusOf (m, 77), nullptr);
              EXPECT_FLOAT_EQ (m.status_rsp().cost_per_hour(), 45.0f);
              EXPECT_NEAR (m.status_rsp().credits(), 12.5f, 0.01f);
          } },
        { "a numeric indicator", { "indicator 11 1 -3.5" }, Msg::INDICATOR,
          [] (const Msg& m) {
              EXPECT_EQ (m.indicator().equip_id(), 11);
              EXPECT_EQ (m.indicator().ind_id(), 1);
              EXPECT_EQ (m.indicator().value(), -3.5);
              EXPECT_TRUE (m.indicator().display().empty());
          } },
        { "a text indicator", { "indicator 14 0 1.99 GR 3 dB" }, Msg::INDICATOR,
          [] (const Msg& m) {
              // The number ends at the first blank, and the rest of the command, blanks included,
              // is the text to display.
              EXPECT_EQ (m.indicator().value(), 1.99);
              EXPECT_EQ (m.indicator().display(), "GR 3 dB");
          } },
        { "an underflow", { "underflow" }, Msg::QUEUE_SIZE,
          [] (const Msg& m) {
              EXPECT_TRUE (m.queue_size().underflow());
              EXPECT_GE (m.queue_size().fill_ms_size(), 1);
          } },
        { "the rack released", { "configure" }, Msg::CONFIGURE, [] (const Msg& m) { EXPECT_EQ (m.configure().rows_size(), 0); } },
        { "a unit taken by somebody", { "unit-state 12 elsewhere" }, Msg::STATUS_RSP,
          [] (const Msg& m) {
              EXPECT_EQ (statusOf (m, 12)->in_use(), S::USE_ELSEWHERE);
              EXPECT_EQ (statusOf (m, 12)->state(), S::STATE_FREE);
          } },
        { "a unit reserved", { "unit-state 12 reserved" }, Msg::STATUS_RSP,
          [] (const Msg& m) {
              EXPECT_EQ (statusOf (m, 12)->state(), S::STATE_RESERVED);
              EXPECT_GE (statusOf (m, 12)->reservations_size(), 1);
              // The case before this one had set the unit to "elsewhere". Making it reserved has
              // to clear that use as well as set the state.
              EXPECT_EQ (statusOf (m, 12)->in_use(), S::USE_FREE);
          } },
        { "a unit priced", { "unit-cost 12 4" }, Msg::STATUS_RSP,
          [] (const Msg& m) { EXPECT_EQ (statusOf (m, 12)->min_per_credit(), 4.0); } },
        { "a unit's preview counter", { "unit-preview 12 22500" }, Msg::STATUS_RSP,
          [] (const Msg& m) { EXPECT_EQ (statusOf (m, 12)->preview(), 22500); } },
        { "a unit's reservations, in minutes from the start", { "unit-reservations 12 -10:-5,67:100" }, Msg::STATUS_RSP,
          [] (const Msg& m) {
              const auto* s = statusOf (m, 12);
              ASSERT_EQ (s->reservations_size(), 2);
              // Only differences are compared, because the minutes count from a start time the
              // test does not know. From -10 to -5 is 5 minutes, and from -10 to 67 is 77.
              // Negative minutes must be accepted, as they describe a reservation that has already
              // passed.
              EXPECT_EQ (s->reservations (0).end_ms() - s->reservations (0).start_ms(), 5 * 60000);
              EXPECT_EQ (s->reservations (1).start_ms() - s->reservations (0).start_ms(), 77 * 60000);
          } },
        { "no reservations", { "unit-reservations 12 none" }, Msg::STATUS_RSP,
          [] (const Msg& m) { EXPECT_EQ (statusOf (m, 12)->reservations_size(), 0); } },
        { "a slot meter", { "slot-meter 3 0.5 1.25" }, Msg::AUDIO_LINK_IND,
          [] (const Msg& m) {
              EXPECT_EQ (m.audio_link_ind().slot(), 3);
              EXPECT_FLOAT_EQ (m.audio_link_ind().level_left(), 0.5f);
              EXPECT_FLOAT_EQ (m.audio_link_ind().level_right(), 1.25f);
              // The clip flags follow from the levels in the command: 0.5 does not clip, 1.25
              // does.
              EXPECT_FALSE (m.audio_link_ind().clip_left());
              EXPECT_TRUE (m.audio_link_ind().clip_right());
          } },
    };

    AudioServerProcess server;
    AudioServerClient a (server.getPort()), b (server.getPort());
    grant (a, 2, 2);
    grant (b, 1, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& command : c.commands)
            ASSERT_TRUE (server.control (command)) << command;
        // Both clients must receive the message, although they connected with different channel
        // counts.
        for (auto* client : { &a, &b })
        {
            auto m = client->receive (1s);
            ASSERT_TRUE (m.has_value());
            ASSERT_EQ ((int) m->msg_type(), c.type);
            c.check (*m);
        }
    }
    // A command that is malformed or names an unknown unit is reported as failed. These come last,
    // after all expected messages have been read.
    EXPECT_FALSE (server.control ("configure 11-11"));
    EXPECT_FALSE (server.control ("indicator eleven"));
    EXPECT_FALSE (server.control ("min-version soon"));
    EXPECT_FALSE (server.control ("unit-state 4242 free")) << "no such unit";
    EXPECT_FALSE (server.control ("unit-state 12 lost"));
    EXPECT_FALSE (server.control ("unit-cost 12 -1"));
    EXPECT_FALSE (server.control ("slot-meter 3"));
    EXPECT_FALSE (server.control ("unit-preview 4242 1")) << "no such unit";
    EXPECT_FALSE (server.control ("unit-reservations 12 5-65"));
    EXPECT_FALSE (server.control ("charging maybe"));
}

//==============================================================================
TEST (AudioServerTest, FaultsWriteWhatTheClientMustSurvive)
{
    auto typesOf = [] (const std::vector<Msg>& ms) {
        std::vector<int> types;
        for (const auto& m : ms)
            types.push_back ((int) m.msg_type());
        return types;
    };
    // Each check gets the raw bytes and not parsed messages, because several kinds break the
    // framing or the payload and a normal receive could not read past them.
    const struct
    {
        const char* kind;
        std::function<void (const std::string& raw)> check;
    } cases[] {
        { "garbage", [] (const std::string& raw) {
              ASSERT_EQ (raw.size(), 64u);
              EXPECT_NE (framing::readLE32 (raw.data()), framing::headerWord);
          } },
        { "huge-length", [] (const std::string& raw) {
              ASSERT_EQ (raw.size(), 8u);
              EXPECT_EQ (framing::readLE32 (raw.data()), framing::headerWord);
              // Only the header is sent, with no payload behind it, so the eight bytes are read
              // directly. Read as a signed number this length is still positive; the 0x80000000 of
              // the next case is the lowest negative one.
              EXPECT_EQ (framing::readLE32 (raw.data() + 4), 0x7FFFFFF0u);
          } },
        { "negative-length", [] (const std::string& raw) {
              ASSERT_EQ (raw.size(), 8u);
              EXPECT_EQ (framing::readLE32 (raw.data() + 4), 0x80000000u);
          } },
        { "bad-protobuf", [] (const std::string& raw) {
              const auto payloads = splitFrames (raw);
              ASSERT_EQ (payloads.size(), 1u);
              // The frame around the payload is whole, so the client finds the next frame again;
              // only the content is unreadable.
              EXPECT_FALSE (Msg().ParseFromString (payloads[0]));
          } },
        { "invalid-utf8", [] (const std::string& raw) {
              const auto payloads = splitFrames (raw);
              ASSERT_EQ (payloads.size(), 1u);
              EXPECT_FALSE (Msg().ParseFromString (payloads[0]));
              // 0xC3 opens a two-byte character, and 0x28 cannot be its second byte. Finding the
              // pair shows that the payload fails because of its text and not for some other
              // damage.
              EXPECT_NE (payloads[0].find ("\xc3\x28"), std::string::npos);
          } },
        { "unhandled-type", [&] (const std::string& raw) { EXPECT_EQ (typesOf (parseAll (raw)), std::vector<int> { Msg::AUDIO_CMD }); } },
        { "unknown-type", [&] (const std::string& raw) { EXPECT_EQ (typesOf (parseAll (raw)), std::vector<int> { 30 }); } },
        { "corrupt-audio", [] (const std::string& raw) {
              const auto ms = parseAll (raw);
              ASSERT_EQ (ms.size(), 1u);
              EXPECT_EQ (ms[0].audio().channel(), 0);
              EXPECT_EQ (ms[0].audio().data().size(), 200u);
          } },
        { "bad-channel", [] (const std::string& raw) {
              std::vector<int> channels;
              for (const auto& m : parseAll (raw))
                  channels.push_back (m.audio().channel());
              // The client asked for two outputs, so channels 0 and 1 exist. The list holds one
              // below the range, the first above it and one far above.
              EXPECT_EQ (channels, (std::vector<int> { -1, 2, 64 }));
          } },
        { "bad-unit", [&] (const std::string& raw) {
              const auto ms = parseAll (raw);
              EXPECT_EQ (typesOf (ms), (std::vector<int> { Msg::INDICATOR, Msg::INDICATOR, Msg::STATUS_RSP, Msg::CONFIGURE }));
              for (const auto& m : ms)
              {
                  if (m.msg_type() == Msg::STATUS_RSP)
                  {
                      // Two ids that no unit has, one of them negative. The other three messages
                      // are identified by type only.
                      EXPECT_TRUE (statusOf (m, 4242) && statusOf (m, -1));
                  }
              }
          } },
        { "bad-indicator", [] (const std::string& raw) {
              // Multisets, because some values have to occur twice and the order of the messages
              // does not matter. The type of a message decides which set receives its number.
              std::multiset<int> indices, slots;
              for (const auto& m : parseAll (raw))
                  (m.msg_type() == Msg::INDICATOR ? indices : slots)
                      .insert (m.msg_type() == Msg::INDICATOR ? m.indicator().ind_id() : m.audio_link_ind().slot());
              EXPECT_EQ (indices, (std::multiset<int> { -1, -1, 2, 2, 1000, 1000 }));
              EXPECT_EQ (slots, (std::multiset<int> { -1, 10, 1000 }));
          } },
        { "nan-meter", [] (const std::string& raw) {
              for (const auto& m : parseAll (raw))
                  EXPECT_TRUE (m.msg_type() == Msg::INDICATOR ? std::isnan (m.indicator().value())
                                                              : std::isnan (m.audio_link_ind().level_left()));
          } },
        { "inf-meter", [] (const std::string& raw) {
              const auto ms = parseAll (raw);
              ASSERT_EQ (ms.size(), 4u);
              for (const auto& m : ms)
                  EXPECT_TRUE (m.msg_type() == Msg::INDICATOR ? std::isinf (m.indicator().value())
                                                              : std::isinf (m.audio_link_ind().level_right()));
          } },
        { "nan-queue", [] (const std::string& raw) {
              const auto ms = parseAll (raw);
              ASSERT_EQ (ms.size(), 1u);
              ASSERT_EQ (ms[0].queue_size().fill_ms_size(), 2);
              EXPECT_TRUE (std::isnan (ms[0].queue_size().fill_ms (0)));
          } },
        { "inf-queue", [] (const std::string& raw) {
              const auto ms = parseAll (raw);
              ASSERT_EQ (ms.size(), 1u);
              EXPECT_EQ (ms[0].queue_size().fill_ms (0), std::numeric_limits<double>::infinity());
              EXPECT_EQ (ms[0].queue_size().fill_ms (1), -std::numeric_limits<double>::infinity());
          } },
        { "nan-status", [] (const std::string& raw) {
              const auto ms = parseAll (raw);
              ASSERT_EQ (ms.size(), 1u);
              EXPECT_TRUE (std::isnan (ms[0].status_rsp().credits()));
              EXPECT_TRUE (std::isinf (ms[0].status_rsp().cost_per_hour()));
              EXPECT_TRUE (std::isnan (ms[0].status_rsp().status (0).min_per_credit()));
          } },
        // Audio that answers no input: valid packets, far longer than any the client sends.
        { "oversized-flac", [] (const std::string& raw) {
              std::vector<size_t> lengths;
              for (const auto& m : parseAll (raw))
              {
                  EXPECT_EQ (m.audio().channel(), 0);
                  lengths.push_back (decodeFlacFrames ({ m.audio().data() }).size());
              }
              // Each packet is decoded by itself, so these are lengths of single frames. 65535
              // samples is the longest block a FLAC frame can describe.
              EXPECT_EQ (lengths, (std::vector<size_t> { 16384, 65535 }));
          } },
        { "corrupt-opus", [] (const std::string& raw) {
              int error = 0;
              auto* dec = opus_decoder_create (48000, 1, &error);
              ASSERT_EQ (error, OPUS_OK);
              std::vector<float> out (5760);
              std::vector<int> lengths;
              for (const auto& m : parseAll (raw))
              {
                  EXPECT_EQ (m.audio().channel(), 0);
                  lengths.push_back (opus_decode_float (dec, reinterpret_cast<const unsigned char*> (m.audio().data().data()),
                                                        (opus_int32) m.audio().data().size(), out.data(), 5760, 0));
              }
              opus_decoder_destroy (dec);
              // All eight packets have to decode to 5760 samples, the full 120 ms an Opus packet
              // can hold. A packet the decoder refused would give a negative number instead.
              EXPECT_EQ (lengths, std::vector<int> (8, 5760));
          } },
    };

    // All kinds go over the same connection, one after the other. Reading each one's bytes
    // completely is therefore part of the test: anything left behind would appear at the start of
    // the next.
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        ASSERT_TRUE (server.control (std::string ("fault ") + c.kind));
        // The call goes on reading for the time given, so a fault that consists of several frames
        // is collected as a whole. The limit of 65536 bytes is only an upper bound.
        c.check (client.readRaw (1 << 16, 250ms));
        EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"FAULT\"", std::string ("\"detail\":\"") + c.kind + "\"" }).size(), 1u);
    }

    // The stream itself is still whole: the next answer arrives as a frame of its own.
    ASSERT_TRUE (client.send (pingReq()));
    const auto next = client.receive (1s);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->msg_type(), Msg::PING_RSP);
}

//==============================================================================
// The upload half of offline processing: audio that overtakes its command 1 belongs to that
// upload, command 2 is answered with 3 after the delay asked for (or never), the tail of an
// upload abandoned by 0 is dropped, each finished upload is written as a WAV file, and the
// connection can be dropped mid-upload.
TEST (AudioServerTest, OfflineUploadsAreKeptAnsweredAndWritten)
{
    // The numbers are cast to the enum so that the test can use them as the protocol counts them:
    // 1 begins an upload, 2 ends it and 0 abandons it. The rate matters for 1 only and is left at
    // 0 otherwise.
    auto offlineCmd = [] (int cmd, int rate = 0) {
        Msg m;
        m.set_msg_type (Msg::OFFLINE);
        m.mutable_offline()->set_cmd ((ClientAudio::msg_offline::offline_cmd_e) cmd);
        m.mutable_offline()->set_capture_rate (rate);
        return m;
    };
    auto offlineAudio = [] (int channel, const std::string& data) {
        Msg m;
        m.set_msg_type (Msg::OFFLINE_AUDIO);
        m.mutable_offline_audio()->set_channel (channel);
        m.mutable_offline_audio()->set_data (data);
        return m;
    };
    const auto frames = flacFrames (testSignal (24, 540 * 4, 3), 24, 44100); // four frames of 540

    // The random suffix keeps runs at the same time out of each other's folders, so a file found
    // below must come from this server.
    const auto folder = std::filesystem::temp_directory_path() / ("offline-wavs-" + std::to_string (std::random_device()()));
    std::filesystem::create_directories (folder);
    AudioServerProcess server ({ "--offline-dir", folder.string(), "--offline-answer-ms", "300" });
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);

    // Upload 1: one packet ahead of its 1, then the rest on two channels; 3 comes after 300 ms.
    ASSERT_TRUE (client.send (offlineAudio (1, frames[0])));
    ASSERT_TRUE (client.send (offlineCmd (1, 44100)));
    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_TRUE (client.send (offlineAudio (1, frames[i])));
    ASSERT_TRUE (client.send (offlineAudio (0, frames[0])));
    // Taken before the send, so the elapsed time covers the full wait. The check asks for 250 ms
    // where 300 were set, which leaves room for timing differences without accepting an immediate
    // answer.
    const auto sentAt = std::chrono::steady_clock::now();
    ASSERT_TRUE (client.send (offlineCmd (2)));
    auto three = client.receiveType (Msg::OFFLINE);
    ASSERT_TRUE (three.has_value());
    EXPECT_EQ (three->offline().cmd(), ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE);
    EXPECT_GE (std::chrono::steady_clock::now() - sentAt, std::chrono::milliseconds (250));
    auto ended = server.waitForRecord ({ "\"type\":\"OFFLINE\"", "\"cmd\":2" });
    ASSERT_EQ (ended.size(), 1u);
    // The counts are per channel: one packet of 540 on channel 0 and four on channel 1, 2160 in
    // all. The second number is reached only if the packet sent ahead of the begin command was
    // counted in.
    EXPECT_NE (ended[0].find ("\"frames\":[540,2160]"), std::string::npos) << ended[0];
    EXPECT_NE (ended[0].find ("\"t_ms\":"), std::string::npos) << ended[0];
    const auto wav = folder / "upload-1-1.wav";
    ASSERT_TRUE (std::filesystem::exists (wav));
    // 44 bytes of header, then 2160 frames of two channels at three bytes each: 13004. The length
    // follows the longer channel, so the shorter one has to be filled up to it.
    EXPECT_EQ (std::filesystem::file_size (wav), 44u + 2160u * 2u * 3u);

    // Upload 2 abandoned by 0: its tail and its 2 are dropped, and no 3 follows.
    ASSERT_TRUE (client.send (offlineCmd (1, 44100)));
    ASSERT_TRUE (client.send (offlineAudio (0, frames[0])));
    ASSERT_TRUE (client.send (offlineCmd (0)));
    ASSERT_TRUE (client.send (offlineAudio (0, frames[1])));
    ASSERT_TRUE (client.send (offlineCmd (2)));
    // 600 ms is twice the answer delay, so an answer that was only late would still be seen here.
    EXPECT_FALSE (client.receiveType (Msg::OFFLINE, std::chrono::milliseconds (600)).has_value());
    EXPECT_EQ (server.waitForRecord ({ "\"dropped\":\"abandoned upload\"" }).size(), 1u);
    EXPECT_FALSE (std::filesystem::exists (folder / "upload-1-2.wav"));

    // Upload 3 abandoned by 0 without a 2: the next 1 begins upload 4, which is kept and answered.
    ASSERT_TRUE (client.send (offlineCmd (1, 44100)));
    ASSERT_TRUE (client.send (offlineAudio (0, frames[0])));
    ASSERT_TRUE (client.send (offlineCmd (0)));
    ASSERT_TRUE (client.send (offlineCmd (1, 44100)));
    ASSERT_TRUE (client.send (offlineAudio (0, frames[1])));
    ASSERT_TRUE (client.send (offlineCmd (2)));
    three = client.receiveType (Msg::OFFLINE);
    ASSERT_TRUE (three.has_value()) << "the upload after an abandoned one is answered";
    EXPECT_EQ (three->offline().cmd(), ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE);
    // The file name holds the client's number and the upload's. Abandoned uploads use up a number
    // as well, so the second and third leave gaps and this one is the fourth.
    EXPECT_TRUE (std::filesystem::exists (folder / "upload-1-4.wav"));

    // Never answered on request; then dropped after two packets.
    ASSERT_TRUE (server.control ("offline-answer never"));
    ASSERT_TRUE (client.send (offlineCmd (1, 44100)));
    // This upload holds no audio at all; only the missing answer is tested.
    ASSERT_TRUE (client.send (offlineCmd (2)));
    EXPECT_FALSE (client.receiveType (Msg::OFFLINE, std::chrono::milliseconds (600)).has_value());
    ASSERT_TRUE (server.control ("offline-drop-after 2"));
    ASSERT_TRUE (client.send (offlineCmd (1, 44100)));
    // The results are ignored on purpose: the connection is to end after the second packet, so
    // whether the third can still be sent depends on timing. The recorded disconnect is the proof.
    for (int i = 0; i < 3; ++i)
        client.send (offlineAudio (0, frames[0]));
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"DISCONNECTED\"" }).size(), 1u);

    std::filesystem::remove_all (folder);
}
