// The stand-in audio server (tools/audioserver), run as its own process and driven over loopback
// by a bare test client: the grant and refusals, pings, codec answers, the audio echo, the record
// file, the fault switches and how the process ends.

#include "helpers/AudioServerClient.h"
#include "helpers/AudioServerProcess.h"
#include "helpers/HeaderlessFlac.h"

#include <opus/opus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <random>

using namespace std::chrono_literals;
using tessivar::test::AudioServerClient;
using tessivar::test::AudioServerProcess;
namespace framing = tessivar::test::framing;
using tessivar::test::decodeFlacFrames;
using tessivar::test::flacFrames;
using Msg = ClientAudio::msg_base;

namespace
{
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

Msg audio (int channel, const std::string& packet)
{
    Msg m;
    m.set_msg_type (Msg::AUDIO);
    m.mutable_audio()->set_channel (channel);
    m.mutable_audio()->set_data (packet);
    return m;
}

Msg configure (const std::vector<std::pair<int, int>>& rows)
{
    Msg m;
    m.set_msg_type (Msg::CONFIGURE);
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
    ASSERT_TRUE (client.send (connReq (inputs, outputs)));
    auto rsp = client.receiveType (Msg::CONN_RSP);
    ASSERT_TRUE (rsp.has_value());
    ASSERT_TRUE (rsp->conn_rsp().granted());
}

/** A test signal that reaches both ends of the integer range. */
std::vector<int32_t> testSignal (int depth, size_t count, unsigned seed)
{
    const double top = depth == 16 ? 32767.0 : 8388607.0;
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> noise (-200, 200);
    std::vector<int32_t> s (count);
    for (size_t i = 0; i < count; ++i)
        s[i] = (int32_t) std::lround (0.8 * top * std::sin (0.01 * (double) i * (1 + seed % 3))) + noise (random);
    s[100] = (int32_t) top;
    s[101] = (int32_t) -top - 1;
    return s;
}

/** Every AUDIO message that arrives until the stream has been quiet for a while, by channel. */
std::map<int, std::vector<std::string>> collectAudio (AudioServerClient& client, size_t expectedPerChannel, int channels)
{
    std::map<int, std::vector<std::string>> packets;
    auto complete = [&] {
        for (int c = 0; c < channels; ++c)
            if (packets[c].size() < expectedPerChannel)
                return false;
        return true;
    };
    while (! complete())
    {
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
    for (unsigned char c : bytes)
        out += std::string { digits[c >> 4], digits[c & 15] };
    return out;
}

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

    const auto request = connReq (1, 2);
    ASSERT_TRUE (client.send (request));
    auto rsp = client.receive();
    ASSERT_TRUE (rsp.has_value());
    ASSERT_EQ (rsp->msg_type(), Msg::CONN_RSP);
    const auto& grant = rsp->conn_rsp();
    EXPECT_TRUE (grant.granted());
    EXPECT_EQ (grant.server_name(), "Test Rack");
    EXPECT_EQ (grant.news(), "hello");

    bool mono = false, stereo = false;
    std::map<int, bool> ids;
    for (const auto& e : grant.equip())
    {
        mono = mono || e.num_channels() == 1;
        stereo = stereo || e.num_channels() == 2;
        ids[e.equip_id()] = true;
        EXPECT_FALSE (e.model().empty());
        EXPECT_EQ (e.short_name().rfind (e.model() + "_", 0), 0u) << e.short_name();
    }
    EXPECT_TRUE (mono && stereo);
    ASSERT_GE (grant.chains_size(), 1);
    for (const auto& chain : grant.chains())
        for (const auto& row : chain.rows())
        {
            EXPECT_TRUE (ids.count (row.left_id())) << chain.name();
            EXPECT_TRUE (row.right_id() == 200 || ids.count (row.right_id())) << chain.name();
        }

    // The record line carries the request's fields and its exact bytes.
    const auto payloadHex = lowerHex (request.SerializeAsString());
    const auto lines = server.waitForRecord ({ "\"type\":\"CONN_REQ\"" });
    ASSERT_EQ (lines.size(), 1u);
    for (const char* field : { "\"email\":\"tester@example.com\"", "\"num_inputs\":1", "\"num_outputs\":2",
                               "\"api\":\"VST3\"", "\"host\":\"Unknown\"", "\"version\":393220",
                               "\"plugin_name\":\"Tessivar\"", "\"answer\":\"granted\"" })
        EXPECT_NE (lines[0].find (field), std::string::npos) << field << " in " << lines[0];
    EXPECT_NE (lines[0].find ("\"hex\":\"" + payloadHex + "\""), std::string::npos) << lines[0];
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"CONNECTED\"" }).size(), 1u);
}

TEST (AudioServerTest, RefusesWhenAskedAndOnBadChannelCounts)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* controlCommand;
        int inputs, outputs;
        const char* reason;
    };
    const Case cases[] {
        { "refuse flag", { "--refuse", "invalid plugin version" }, nullptr, 2, 2, "invalid plugin version" },
        { "refuse by control", {}, "refuse closed for maintenance", 2, 2, "closed for maintenance" },
        { "no inputs", {}, nullptr, 0, 2, "invalid channel count" },
        { "three outputs", {}, nullptr, 2, 3, "invalid channel count" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioServerProcess server (c.args);
        if (c.controlCommand != nullptr)
        {
            ASSERT_TRUE (server.control (c.controlCommand));
        }
        AudioServerClient client (server.getPort());
        ASSERT_TRUE (client.send (connReq (c.inputs, c.outputs)));
        auto rsp = client.receive();
        ASSERT_TRUE (rsp.has_value());
        EXPECT_FALSE (rsp->conn_rsp().granted());
        EXPECT_EQ (rsp->conn_rsp().info(), c.reason);
        EXPECT_EQ (rsp->conn_rsp().equip_size(), 0);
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
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE (client.send (pingReq()));
        auto rsp = client.receive();
        ASSERT_TRUE (rsp.has_value());
        EXPECT_EQ (rsp->msg_type(), Msg::PING_RSP);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - sent).count();
        EXPECT_GE (ms, expected);
        EXPECT_LT (ms, expected + 200);
    }

    // Back to back with another request between them: a delayed reply holds back what follows.
    ASSERT_TRUE (client.sendRaw (framing::frame (pingReq().SerializeAsString())
                                 + framing::frame (setCodec (0, 24, 512001, 48000).SerializeAsString())
                                 + framing::frame (pingReq().SerializeAsString())));
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        if (auto m = client.receive())
            order.push_back ((int) m->msg_type());
    EXPECT_EQ (order, (std::vector<int> { Msg::PING_RSP, Msg::SET_CODEC, Msg::PING_RSP }));

    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"PING_REQ\"" }, 5).size(), 5u);
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"PING_REQ\"", "\"ping\":5", "\"delay_ms\":60" }).size(), 1u);

    // A new list from the control channel starts again from its first entry.
    ASSERT_TRUE (server.control ("ping-delays 0,90"));
    for (int expected : { 0, 90 })
    {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE (client.send (pingReq()));
        ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - sent).count();
        EXPECT_GE (ms, expected);
        EXPECT_LT (ms, expected + 200);
    }
    EXPECT_FALSE (server.control ("ping-delays soon"));
}

TEST (AudioServerTest, AnswersEverySetCodecWithItsOwn)
{
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);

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
        EXPECT_EQ (rsp->set_codec().sample_rate(), f.sampleRate);
    }
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"SET_CODEC\"", "\"dir\":\"in\"" }, 4).size(), 4u);
    EXPECT_TRUE (server.recordLinesWith ({ "\"type\":\"SET_CODEC\"", "\"error\"" }).empty());
}

//==============================================================================
struct LosslessCase
{
    const char* name;
    int depth;
    int sampleRate;
    int inputs, outputs;
};

void PrintTo (const LosslessCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioServerLosslessEcho : public testing::TestWithParam<LosslessCase>
{
};

TEST_P (AudioServerLosslessEcho, ReturnsTheSamplesBitExact)
{
    const auto& p = GetParam();
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, p.inputs, p.outputs);
    ASSERT_TRUE (client.send (setCodec (0, p.depth, 512001, p.sampleRate)));
    ASSERT_TRUE (client.receiveType (Msg::SET_CODEC).has_value());

    const size_t block = p.depth == 16 ? 860 : 540;
    const size_t frames = 12;
    std::vector<std::vector<int32_t>> inputs;
    for (int c = 0; c < p.inputs; ++c)
    {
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
        const auto& source = inputs[(size_t) std::min (o, p.inputs - 1)];
        const auto samples = decodeFlacFrames (echoed.at (o));
        ASSERT_GE (samples.size(), block * (frames - 1));
        ASSERT_LE (samples.size(), source.size());
        EXPECT_TRUE (std::equal (samples.begin(), samples.end(), source.begin()));
        for (const auto& packet : echoed.at (o))
            EXPECT_NE (packet.substr (0, 4), "fLaC");
    }
    EXPECT_EQ (server.waitForRecord ({ "\"type\":\"AUDIO\"", "\"decoded\":" + std::to_string (block) }, frames * (size_t) p.inputs).size(),
               frames * (size_t) p.inputs);
}

INSTANTIATE_TEST_SUITE_P (AudioServerTest, AudioServerLosslessEcho,
                          testing::Values (LosslessCase { "flac16_stereo", 16, 44100, 2, 2 },
                                           LosslessCase { "flac16_mono_in", 16, 48000, 1, 2 },
                                           LosslessCase { "flac24_stereo", 24, 96000, 2, 2 },
                                           LosslessCase { "flac24_mono_in", 24, 88200, 1, 2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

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
    unsigned char packet[4000];
    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < 960; ++i)
            frame[(size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * 440.0f * (float) (f * 960 + i) / 48000.0f);
        const int n = opus_encode_float (enc, frame.data(), 960, packet, sizeof (packet));
        ASSERT_GT (n, 0);
        ASSERT_TRUE (client.send (audio (0, std::string (reinterpret_cast<char*> (packet), (size_t) n))));
    }
    opus_encoder_destroy (enc);

    const auto echoed = collectAudio (client, frames, 2);
    for (int o = 0; o < 2; ++o)
    {
        SCOPED_TRACE ("output " + std::to_string (o));
        ASSERT_EQ (echoed.count (o), 1u);
        ASSERT_EQ (echoed.at (o).size(), (size_t) frames);
        auto* dec = opus_decoder_create (48000, 1, &error);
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
    AudioServerProcess server ({ "--fault", "stop-reading@PING_REQ:1" });
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);
    ASSERT_TRUE (client.send (pingReq()));
    ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());

    ASSERT_EQ (server.waitForRecord ({ "\"type\":\"READING_STOPPED\"" }).size(), 1u);
    ASSERT_TRUE (client.send (pingReq()));
    EXPECT_FALSE (client.receive (300ms).has_value());

    // Nothing drains the socket any more: a large write never completes.
    auto writer = std::async (std::launch::async, [&client] { return client.sendRaw (std::string (64 << 20, '\0')); });
    EXPECT_EQ (writer.wait_for (1s), std::future_status::timeout);
    EXPECT_EQ (server.recordLinesWith ({ "\"type\":\"PING_REQ\"" }).size(), 1u);
    EXPECT_TRUE (server.recordLinesWith ({ "\"type\":\"DISCONNECTED\"" }).empty());
    server.stop();   // the connection goes, and with it the blocked write
    EXPECT_FALSE (writer.get());
}

TEST (AudioServerTest, BreaksItsOutputStreamOnRequest)
{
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
        ASSERT_TRUE (client.send (pingReq()));

        const std::string kind = std::string (c.fault).substr (0, std::string (c.fault).find ('@'));
        const auto header = client.readRaw (8, 500ms);
        if (kind == "close-mid-frame")
        {
            ASSERT_EQ (header.size(), 8u);
            EXPECT_EQ (framing::readLE32 (header.data()), framing::headerWord);
            const auto announced = framing::readLE32 (header.data() + 4);
            const auto rest = client.readRaw (announced, 1s);
            EXPECT_GT (rest.size(), 0u);
            EXPECT_LT (rest.size(), announced);
            EXPECT_TRUE (client.waitForClose (1s));
        }
        else if (kind == "bad-magic")
        {
            ASSERT_EQ (header.size(), 8u);
            EXPECT_NE (framing::readLE32 (header.data()), framing::headerWord);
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

TEST (AudioServerTest, ServesSeveralClientsAtOnce)
{
    AudioServerProcess server ({ "--ping-delay-ms", "30" });
    std::vector<std::unique_ptr<AudioServerClient>> clients;
    for (int i = 0; i < 3; ++i)
    {
        clients.push_back (std::make_unique<AudioServerClient> (server.getPort()));
        grant (*clients.back(), 1 + i % 2, 2);
    }
    for (auto& c : clients)
        ASSERT_TRUE (c->send (pingReq()));
    for (auto& c : clients)
        EXPECT_TRUE (c->receiveType (Msg::PING_RSP).has_value());

    clients[1].reset();
    EXPECT_EQ (server.waitForRecord ({ "\"client\":2", "\"type\":\"DISCONNECTED\"" }).size(), 1u);
    ASSERT_TRUE (clients[2]->send (pingReq()));
    EXPECT_TRUE (clients[2]->receiveType (Msg::PING_RSP).has_value());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (server.recordLinesWith ({ "\"client\":" + std::to_string (n), "\"type\":\"CONN_REQ\"" }).size(), 1u);
}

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
        EXPECT_THROW (AudioServerProcess ({ "--port", std::to_string (first.getPort()) }), std::runtime_error);
        EXPECT_THROW (AudioServerProcess ({ "--fault", "explode" }), std::runtime_error);
        EXPECT_THROW (AudioServerProcess ({ "--ping-delay-ms", "-5" }), std::runtime_error);
    }
}

//==============================================================================
TEST (AudioServerTest, RecordsTheKeyFieldsOfWhatItReceives)
{
    AudioServerProcess server;
    AudioServerClient client (server.getPort());
    grant (client, 2, 2);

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
        cases.push_back ({ "system exclusive", m, { "\"equip_id\":14", "\"data_len\":157", "\"data\":\"" + sysexHex + "\"" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::SET_CONTROL);
        m.mutable_set_control()->set_equip_id (5);
        m.mutable_set_control()->set_ctrl_id (2);
        m.mutable_set_control()->set_value (0.5f);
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
        m.mutable_modify_queue_size()->set_delta_ms (-20.5);
        cases.push_back ({ "queue change", m, { "\"channel\":1", "\"delta_ms\":-20.5" } });
    }
    {
        Msg m;
        m.set_msg_type (Msg::QUEUE_SIZE);
        m.mutable_queue_size()->add_fill_ms (10.5);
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
        m.mutable_indicator()->set_equip_id (3);
        cases.push_back ({ "type and member disagree", m, { "\"type\":\"AUDIO\"", "\"member\":10", "\"bytes\":0" } });
    }

    for (const auto& c : cases)
        ASSERT_TRUE (client.send (c.message));
    ASSERT_TRUE (client.send (pingReq()));
    ASSERT_TRUE (client.receiveType (Msg::PING_RSP).has_value());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (server.recordLinesWith (c.fragments).size(), 1u)
            << testing::PrintToString (server.recordLinesWith ({ "\"dir\":\"in\"" }));
    }
}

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
    ASSERT_TRUE (client.send (audio (0, "not a flac frame at all")));
    ASSERT_TRUE (client.send (audio (0, frames[0].substr (0, frames[0].size() / 2))));
    ASSERT_TRUE (client.send (audio (0, std::string ("\xff\xf8\x69\x08\x00\x0d\x2a", 7))));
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
    auto next = second.receive();
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->msg_type(), Msg::PING_RSP);
    EXPECT_EQ (server.recordLinesWith ({ "\"client\":2", "\"dropped\":\"no codec\"" }).size(), 1u);
}
