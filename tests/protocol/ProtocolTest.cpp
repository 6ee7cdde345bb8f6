// The wire protocol: message schema, builders, framing and parsing. Expected bytes are written
// out by hand or built with the test-side framing helpers, never with the client's own code.

#include <gtest/gtest.h>

#include "helpers/TestFraming.h"
#include "protocol/Framing.h"
#include "protocol/Messages.h"

#include <climits>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fr = tessivar::test::framing;
using ClientAudio::msg_base;
using Messages::MsgPtr;

// Short names for the wire types, so that the expected field sets below read as pairs such as { 3,
// F32 }: field 3, encoded as four fixed bytes.
constexpr auto V = fr::varintType;
constexpr auto L = fr::lengthType;
constexpr auto F32 = fr::fixed32Type;
constexpr auto F64 = fr::fixed64Type;

using FieldSet = std::set<std::pair<uint32_t, fr::WireType>>;

// Copies by explicit size, so zero bytes inside a payload are kept; building the string from the
// pointer alone would stop at the first one.
std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Encodes the message without its frame header. A failed serialisation is recorded as a test
// failure but does not stop the test, so the caller still gets whatever is in the block.
std::string payloadOf (const msg_base& msg)
{
    juce::MemoryBlock payload;
    EXPECT_TRUE (Framing::serialisePayload (msg, payload));
    return bytesOf (payload);
}

/** Field numbers and wire types present at the top level of the encoded message. */
FieldSet fieldsOf (const std::string& encoded)
{
    // Being a set, this drops both the order of the fields and their repeats: two entries of a
    // repeated message field 3 give a single { 3, L }. Tests that care about order or count
    // compare the hex instead.
    FieldSet set;
    const auto fields = fr::scanFields (encoded);
    EXPECT_TRUE (fields.has_value()) << fr::toHex (encoded);
    // Bytes that do not scan give an empty set, which is also what a member without fields gives.
    // The expectation above is what tells the two apart.
    if (fields)
        for (const auto& f : *fields)
            set.insert ({ f.number, f.type });
    return set;
}

// Turns a set into text for failure messages, as "number/type " pairs with the wire type shown as
// its enum number.
std::string describe (const FieldSet& set)
{
    std::string out;
    for (const auto& [number, type] : set)
        out += std::to_string (number) + "/" + std::to_string (static_cast<int> (type)) + " ";
    return out;
}

// Takes the payload without the frame header and returns null when it cannot be parsed, which the
// tests check before using the result.
MsgPtr parse (const std::string& payload)
{
    return Framing::parseMessage (payload.data(), payload.size());
}

// 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte (those run from 0x80 to
// 0xBF), so the text is malformed in the middle while its first and last bytes are plain ASCII.
const std::string invalidUtf8 = "ab\xC3\x28z";

// The schema's enum values as the server knows them.
static_assert (ClientAudio::equip_status::STATE_RESERVED == 4);
// These are checked at compile time: renumbering a value in the schema breaks the build here
// instead of silently changing what is sent.
static_assert (ClientAudio::equip_status::STATE_FREE == 5);
static_assert (ClientAudio::equip_status::STATE_NONE == 6);
static_assert (ClientAudio::equip_status::USE_FREE == 0);
static_assert (ClientAudio::equip_status::USE_ELSEWHERE == 1);
static_assert (ClientAudio::equip_status::USE_IN_RACK == 2);
static_assert (ClientAudio::msg_audio_cmd::AUDIO_STOP == 1);
static_assert (ClientAudio::msg_audio_cmd::AUDIO_RESUME == 2);
static_assert (ClientAudio::msg_audio_cmd::AUDIO_RESET == 3);
static_assert (ClientAudio::msg_audio_cmd::AUDIO_START == 4);
static_assert (ClientAudio::msg_offline::OFFLINE_STOP == 0);
static_assert (ClientAudio::msg_offline::OFFLINE_UPLOAD == 1);
static_assert (ClientAudio::msg_offline::OFFLINE_UPLOAD_END == 2);
static_assert (ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE == 3);
static_assert (ClientAudio::msg_offline::OFFLINE_PROCESS == 4);
static_assert (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE == 5);
// Ties the client's header word to the one the test helpers use, so a frame built by either side
// can be read by the other.
static_assert (Framing::magicHeader == fr::headerWord);
} // namespace

//==============================================================================
// Sent messages, byte for byte

TEST (ProtocolTest, BuiltMessagesFrameToExactBytes)
{
    using ClientAudio::msg_audio_cmd;
    using ClientAudio::msg_offline;
    // Binary input as char arrays without a terminator, so that sizeof gives the exact byte count
    // passed to the builders.
    const char midi[] = { '\xF0', '\x7F', '\xF7' };
    const char packet[] = { '\x01', '\x02' };
    const char flacFrame[] = { '\xAA' };

    // Each frame is the four header bytes, the payload length as a little-endian 32-bit number,
    // then the payload. A field starts with the tag number * 8 + wire type. In "set control
    // 5/2/0.5" the length is 0D = 13; 08 07 is field 1 = 7; 4A is 9 * 8 + 2, field 9 with 09 bytes
    // following; inside it, 08 05 and 10 02 are the integers and 1D is field 3 as a four-byte
    // float, 0.5 = 00 00 00 3F.
    const struct
    {
        // Scalars equal to zero are not written, which is why several rows are shorter than their
        // arguments suggest: audio channel 0 leaves out 08 00, and a type-0 envelope has no
        // payload at all. A selected member is written even when empty, as in AA 01 00.
        const char* name;
        MsgPtr msg;
        // Field numbers from 16 up need a two-byte tag: field 21 is 21 * 8 + 2 = 170, written AA
        // 01. Varints put the low seven bits first: 44100 becomes C4 D8 02, because 0x44 + 0x58 *
        // 128 + 2 * 16384 = 44100.
        const char* frameHex;
    } cases[] = {
        { "ping request: type 14, no member", Messages::makePingReq(), "2C9EB4F2 02000000 080E" },
        { "set control 5/2/0.5", Messages::makeSetControl (5, 2, 0.5f),
          "2C9EB4F2 0D000000 0807 4A09 0805 1002 1D0000003F" },
        { "set control 0 to 0 carries only the unit", Messages::makeSetControl (3, 0, 0.0f),
          "2C9EB4F2 06000000 0807 4A02 0803" },
        { "bare type-0 envelope is empty", std::make_shared<msg_base>(), "2C9EB4F2 00000000" },
        { "empty configuration", Messages::makeConfigure ({}), "2C9EB4F2 04000000 0804 3200" },
        { "stereo unit and lone mono unit",
          Messages::makeConfigure ({ { 12, 12 }, { 12, Messages::monoAloneId } }),
          "2C9EB4F2 11000000 0804 320D 0A04080C100C 0A05080C10C801" },
        { "audio channel 0 carries no channel field", Messages::makeAudio (0, packet, sizeof packet),
          "2C9EB4F2 08000000 0809 5A04 1A020102" },
        { "audio command reset, 150 ms", Messages::makeAudioCmd (msg_audio_cmd::AUDIO_RESET, 150.0),
          "2C9EB4F2 0F000000 0806 420B 0803 110000000000C06240" },
        { "codec opus 24 bit 256k at 48k", Messages::makeSetCodec (1, 24, 256000, 48000.0),
          "2C9EB4F2 15000000 0805 3A11 0801 1018 1880D00F 21000000000070E740" },
        { "client info 48k / 512", Messages::makeClientInfo (48000.0, 512),
          "2C9EB4F2 11000000 0810 92010C 09000000000070E740 108004" },
        { "queue size 120.5 ms", Messages::makeQueueSize ({ 120.5 }),
          "2C9EB4F2 0E000000 080A 620A 0A080000000000205E40" },
        { "modify queue size -20 ms", Messages::makeModifyQueueSize (1, -20.0),
          "2C9EB4F2 0F000000 080B 6A0B 0801 1100000000000034C0" },
        { "audio link, slot off, unity gains", Messages::makeSetAudioLink (3, 0.0f, 1.0f, 1.0f, false),
          "2C9EB4F2 11000000 0811 9A010C 0803 250000803F 2D0000803F" },
        { "offline stop is an empty member", Messages::makeOfflineCmd (msg_offline::OFFLINE_STOP),
          "2C9EB4F2 05000000 0813 AA0100" },
        { "offline upload truncates 44100.9", Messages::makeOfflineUpload (44100.9),
          "2C9EB4F2 0B000000 0813 AA0106 0801 10C4D802" },
        { "offline upload with a NaN rate sends 0",
          Messages::makeOfflineUpload (std::numeric_limits<double>::quiet_NaN()),
          "2C9EB4F2 07000000 0813 AA0102 0801" },
        { "offline upload end", Messages::makeOfflineCmd (msg_offline::OFFLINE_UPLOAD_END),
          "2C9EB4F2 07000000 0813 AA0102 0802" },
        { "offline process at 96k", Messages::makeOfflineProcess (96000.0),
          "2C9EB4F2 0B000000 0813 AA0106 0804 1880EE05" },
        { "offline audio channel 0", Messages::makeOfflineAudio (0, flacFrame, sizeof flacFrame),
          "2C9EB4F2 08000000 0814 B20103 1201AA" },
        { "midi block for unit 7", Messages::makeMidiCmd (7, midi, sizeof midi),
          "2C9EB4F2 0C000000 0816 C20107 0807 2203F07FF7" },
    };

    for (const auto& c : cases)
    {
        // Puts the row's name into each failure message from this pass, as the expectations below
        // are shared by the whole table.
        SCOPED_TRACE (c.name);
        // The spaces in the hex only separate the parts of the frame for the reader; both sides
        // are turned back into hex for comparing, so a failure prints readable bytes.
        const std::string expected = fr::fromHex (c.frameHex);
        const std::string frame = bytesOf (Framing::frameMessage (*c.msg));
        EXPECT_EQ (fr::toHex (frame), fr::toHex (expected));
        // Frames the client's payload with the test's own helper. If this holds and the line above
        // fails, the difference is in the client's framing; if both fail, look at the payload
        // first.
        EXPECT_EQ (fr::toHex (fr::frame (payloadOf (*c.msg))), fr::toHex (expected));
    }
}

TEST (ProtocolTest, ConnectionRequestOmitsPasswordAndHostVersion)
{
    // Only the values given here can reach the wire; the absent password and host version are
    // fields 2 and 7 of the member, which the expected set below leaves out.
    const auto msg = Messages::makeConnReq ("user@example.com", 2, 2, "VST3", "Unknown", 0x60004, "Tessivar");
    const std::string payload = payloadOf (*msg);

    ASSERT_FALSE (payload.empty());
    // 0x12 is 2 * 8 + 2: field 2, length-delimited. CONN_REQ is type 0, so the type field is left
    // out as a zero scalar and the member comes first.
    EXPECT_EQ (static_cast<uint8_t> (payload[0]), 0x12) << "type 0 is not written; field 2 comes first";
    EXPECT_EQ (fieldsOf (payload), (FieldSet { { 2, L } }));

    const auto envelope = fr::scanFields (payload);
    // Must be a fatal check, since the next line takes the front element of the list.
    ASSERT_TRUE (envelope && envelope->size() == 1);
    const auto fields = fr::scanFields (envelope->front().content);
    ASSERT_TRUE (fields);
    EXPECT_EQ (fieldsOf (envelope->front().content),
               (FieldSet { { 1, L }, { 3, V }, { 4, V }, { 5, L }, { 6, L }, { 8, V }, { 9, L } }));
    // The set comparison above has already required field 8 to be there, so this loop cannot pass
    // merely by finding nothing.
    for (const auto& f : *fields)
    {
        if (f.number == 8)
        {
            // 0x60004 is 6 * 65536 + 4 = 393220, written as a plain varint.
            EXPECT_EQ (f.value, 393220u);
        }
    }

    const auto back = parse (payload);
    ASSERT_NE (back, nullptr);
    // The type was not on the wire, so this also shows that a missing type field reads back as
    // CONN_REQ.
    EXPECT_EQ (back->msg_type(), msg_base::CONN_REQ);
    ASSERT_TRUE (back->has_conn_req());
    EXPECT_EQ (back->conn_req().email(), "user@example.com");
    EXPECT_EQ (back->conn_req().plugin_name(), "Tessivar");
}

TEST (ProtocolTest, MessageTypeNames)
{
    // 22 is the last type of the schema and 23 the first number past it; the negative and extreme
    // values make sure that the lookup checks both ends of its range before it picks a name.
    const std::pair<int, const char*> cases[] = {
        { 0, "CONN_REQ" },       { 12, "ERROR_MESSAGE" }, { 14, "PING_REQ" },     { 22, "MIDI_CMD" },
        { 23, "UNKNOWN_MSG" },   { -1, "UNKNOWN_MSG" },   { INT_MAX, "UNKNOWN_MSG" }, { INT_MIN, "UNKNOWN_MSG" },
    };
    for (const auto& [type, name] : cases)
        EXPECT_STREQ (Messages::msgTypeName (type), name) << type;

    // The printed names are the schema's value names.
    for (int type = 0; type < Messages::numMsgTypes; ++type)
        EXPECT_EQ (Messages::msgTypeName (type), msg_base::msg_type_e_Name (static_cast<msg_base::msg_type_e> (type)));
}

//==============================================================================
// Parsing what the server may send

TEST (ProtocolTest, ReceivedEnvelopesWithUnusualTypesOrMembers)
{
    // Type 9 (AUDIO) whose member is field 10 (an INDICATOR for unit 7).
    const auto mismatched = parse (fr::varintField (1, 9) + fr::lengthField (10, fr::varintField (1, 7)));
    // The type and the member are independent on the wire, so the parser accepts a pair that
    // disagrees. Code that receives messages has to test for the member itself and not infer it
    // from the type.
    ASSERT_NE (mismatched, nullptr);
    EXPECT_EQ (mismatched->msg_type(), msg_base::AUDIO);
    EXPECT_FALSE (mismatched->has_audio());
    // Reading a member that is not set gives the schema's default instance: zero channel, no data,
    // nothing to encode. Such a read is valid and does not create the member.
    EXPECT_EQ (mismatched->audio().channel(), 0);
    EXPECT_TRUE (mismatched->audio().data().empty());
    EXPECT_EQ (mismatched->audio().ByteSizeLong(), 0u);

    // Types outside 0..22, including a negative one as a ten-byte varint, parse and are kept.
    for (int type : { 99, -1 })
    {
        SCOPED_TRACE (type);
        // Going through int64_t extends the sign before the value becomes unsigned, so -1 turns
        // into 64 one bits. Converting to a 32-bit unsigned type first would give a five-byte
        // varint that differs from what protobuf writes for a negative enum.
        const std::string payload = fr::varintField (1, static_cast<uint64_t> (static_cast<int64_t> (type)));
        const auto msg = parse (payload);
        ASSERT_NE (msg, nullptr);
        EXPECT_EQ (static_cast<int> (msg->msg_type()), type);
        EXPECT_STREQ (Messages::msgTypeName (msg->msg_type()), "UNKNOWN_MSG");
        // The number must come out as it went in, and not be replaced by zero or dropped for
        // having no name in the schema.
        EXPECT_EQ (fr::toHex (payloadOf (*msg)), fr::toHex (payload));
    }
    // One tag byte plus ten value bytes: 64 bits at seven bits a byte need ten. It confirms that
    // the helper really produced the long form used in the loop.
    EXPECT_EQ (fr::varintField (1, static_cast<uint64_t> (int64_t { -1 })).size(), 11u);
}

TEST (ProtocolTest, RepeatedValuesSentUnpackedParseLikePacked)
{
    // Builds a QUEUE_SIZE payload in either encoding. Packed puts the raw values behind one tag
    // and one length; unpacked repeats the tag before each value. Three doubles take 0A 18 and 24
    // bytes when packed, against 27 bytes when not.
    auto doubles = [] (const std::vector<double>& v, bool packed)
    {
        // Cutting the first character removes the tag and leaves the eight value bytes. This works
        // because a field number below 16 has a tag of exactly one byte.
        std::string body;
        for (double d : v)
            body += packed ? fr::fixed64Field (1, d).substr (1) : fr::fixed64Field (1, d);
        // Type 10 has its member in field 12, by the rule that a member's field number is the type
        // plus 2.
        return fr::varintField (1, msg_base::QUEUE_SIZE)
               + fr::lengthField (12, packed ? fr::lengthField (1, body) : body);
    };
    // The same for four-byte floats in field 4 of the audio member. Channel 1 is written ahead of
    // them in both encodings, so the repeated field is also tested next to an ordinary one.
    auto floats = [] (const std::vector<float>& v, bool packed)
    {
        std::string body;
        for (float f : v)
            body += packed ? fr::fixed32Field (4, f).substr (1) : fr::fixed32Field (4, f);
        return fr::varintField (1, msg_base::AUDIO)
               + fr::lengthField (11, fr::varintField (2, 1) + (packed ? fr::lengthField (4, body) : body));
    };
    // Varints differ in length, so the bare value is encoded first and the tag put in front where
    // needed. Of the three values used, 3 takes one byte, 300 takes two (AC 02) and -7 takes ten.
    auto ints = [] (const std::vector<int>& v, bool packed)
    {
        std::string body;
        for (int i : v)
        {
            // A negative int32 is encoded as its 64-bit sign extension, hence the step through
            // int64_t.
            const std::string value = fr::varint (static_cast<uint64_t> (static_cast<int64_t> (i)));
            body += packed ? value : fr::tag (5, V) + value;
        }
        return fr::varintField (1, msg_base::CRASH_INFO)
               + fr::lengthField (23, packed ? fr::lengthField (5, body) : body);
    };

    const struct
    {
        const char* name;
        std::string packed, unpacked;
        // Reads the repeated field through its accessor and gives it back as text, so that rows
        // with three different element types can share one table and one loop.
        std::function<std::string (const msg_base&)> values;
    } cases[] = {
        { "doubles (queue fill)", doubles ({ 1.5, -2.25, 1.0e9 }, true), doubles ({ 1.5, -2.25, 1.0e9 }, false),
          [] (const msg_base& m)
          {
              std::string s;
              for (double d : m.queue_size().fill_ms())
                  s += std::to_string (d) + " ";
              return s;
          } },
        { "floats", floats ({ 0.25f, -8.0f }, true), floats ({ 0.25f, -8.0f }, false),
          [] (const msg_base& m)
          {
              std::string s;
              for (float f : m.audio().spare_4())
                  s += std::to_string (f) + " ";
              return s;
          } },
        { "int32 with a negative value", ints ({ 3, -7, 300 }, true), ints ({ 3, -7, 300 }, false),
          [] (const msg_base& m)
          {
              std::string s;
              for (int i : m.crash_info().spare_5())
                  s += std::to_string (i) + " ";
              return s;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fromPacked = parse (c.packed);
        const auto fromUnpacked = parse (c.unpacked);
        ASSERT_NE (fromPacked, nullptr);
        ASSERT_NE (fromUnpacked, nullptr);
        // Without this, two parses that both lost the values would compare equal and the row would
        // pass.
        EXPECT_FALSE (c.values (*fromPacked).empty());
        EXPECT_EQ (c.values (*fromUnpacked), c.values (*fromPacked));
        // Whichever form came in, the serialiser writes the packed one, so the bytes must match
        // the hand-built packed payload exactly, field order included.
        EXPECT_EQ (fr::toHex (payloadOf (*fromUnpacked)), fr::toHex (c.packed)) << "sent again packed";
    }
}

TEST (ProtocolTest, UnknownFieldsSurviveParsingAndSerialising)
{
    // A SET_CONTROL whose payload holds an unknown field 15 and field 2 with the wrong wire type,
    // in an envelope that holds an unknown length-delimited field 100.
    const std::string inner = fr::varintField (1, 5) + fr::fixed32Field (2, 1.0f) + fr::fixed32Field (3, 0.5f)
                              + fr::varintField (15, 99);
    // SET_CONTROL is type 7, so its member is field 9. Field 100 stands beside it in the envelope,
    // so unknown fields are tested at both levels.
    const std::string payload = fr::varintField (1, msg_base::SET_CONTROL) + fr::lengthField (9, inner)
                                + fr::lengthField (100, "future");

    const auto msg = parse (payload);
    ASSERT_NE (msg, nullptr);
    EXPECT_EQ (msg->set_control().equip_id(), 5);
    // The schema has field 2 as a varint but it arrives as four fixed bytes. The parser treats it
    // as unknown, so the accessor gives the default 0 while its bytes stay with the message.
    EXPECT_EQ (msg->set_control().ctrl_id(), 0) << "a known number with another wire type is not read";
    EXPECT_EQ (msg->set_control().value(), 0.5f);

    const std::string again = payloadOf (*msg);
    // Compared as sets because unknown fields need not come out in the position where they
    // arrived.
    EXPECT_EQ (fieldsOf (again), (FieldSet { { 1, V }, { 9, L }, { 100, L } }));
    // Field 100 must keep its content and not just its number; the set above guarantees that both
    // fields looked for here are present.
    const auto outer = fr::scanFields (again);
    ASSERT_TRUE (outer);
    for (const auto& f : *outer)
    {
        if (f.number == 100)
        {
            EXPECT_EQ (f.content, "future");
        }
        if (f.number == 9)
        {
            // Field 2 must still be a fixed32 on the way out: the bytes were carried along unread,
            // not replaced by a varint holding the default.
            EXPECT_EQ (fieldsOf (f.content), (FieldSet { { 1, V }, { 2, F32 }, { 3, F32 }, { 15, V } }));
        }
    }
}

TEST (ProtocolTest, InvalidUtf8InAStringFailsTheWholeParse)
{
    const struct
    {
        const char* name;
        std::string payload;
        // A string field is checked for UTF-8 during parsing and a bytes field is not. One bad
        // string rejects the whole message, however deep it is nested: the unit model sits two
        // messages below the envelope. The last row announces nine bytes and supplies three, so it
        // fails for its length and not for its text.
        bool parses;
    } cases[] = {
        { "refusal text", fr::varintField (1, msg_base::CONN_RSP) + fr::lengthField (3, fr::lengthField (2, invalidUtf8)), false },
        { "unit model inside the unit list",
          fr::varintField (1, msg_base::CONN_RSP)
              + fr::lengthField (3, fr::varintField (1, 1) + fr::lengthField (3, fr::lengthField (1, invalidUtf8))),
          false },
        { "indicator text", fr::varintField (1, msg_base::INDICATOR) + fr::lengthField (10, fr::lengthField (5, invalidUtf8)), false },
        { "audio bytes are not checked", fr::varintField (1, msg_base::AUDIO) + fr::lengthField (11, fr::lengthField (3, invalidUtf8)), true },
        { "valid multi-byte text", fr::varintField (1, msg_base::INDICATOR) + fr::lengthField (10, fr::lengthField (5, "-3 dB \xC2\xB0")), true },
        { "truncated payload", fr::varintField (1, msg_base::INDICATOR) + fr::tag (10, L) + fr::varint (9) + "abc", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (parse (c.payload) != nullptr, c.parses);
    }
}

//==============================================================================
// Every message type, fully filled, through a frame and back

TEST (ProtocolTest, EveryMessageTypeRoundTripsThroughAFrame)
{
    using namespace ClientAudio;
    // Gives the four fields consecutive values, so base 10 yields 10, 11, 12 and 13. The base must
    // not be 0, or the first field would be left out of the encoding.
    auto fillRow = [] (row* r, int base)
    {
        r->set_left_id (base);
        r->set_right_id (base + 1);
        r->set_spare_3 (base + 2);
        r->set_spare_4 (base + 3);
    };

    // One row per message type. Each scalar set here has to differ from zero, false or the empty
    // string, because a default value is not written and its field would then be missing from the
    // encoded set.
    const struct
    {
        msg_base::msg_type_e type;
        // The rows that use fillRow capture it by reference; it is declared before the table in
        // the same scope and so outlives the calls in the loop.
        std::function<void (msg_base&)> fill;
        // Covers the member's own top level only. A repeated number shows as L, since it is packed
        // into one length-delimited field, and so does a nested message, whose own fields are
        // checked in the next test.
        FieldSet memberFields;
    } cases[] = {
        { msg_base::CONN_REQ,
          [] (msg_base& m)
          {
              auto* p = m.mutable_conn_req();
              p->set_email ("e@x.org");
              p->set_password ("pw");
              p->set_num_inputs (2);
              p->set_num_outputs (1);
              p->set_api ("VST3");
              p->set_host ("Host");
              p->set_host_version ("1.2");
              p->set_version (0x60004);
              p->set_plugin_name ("Tessivar");
          },
          { { 1, L }, { 2, L }, { 3, V }, { 4, V }, { 5, L }, { 6, L }, { 7, L }, { 8, V }, { 9, L } } },
        { msg_base::CONN_RSP,
          [&] (msg_base& m)
          {
              // Two units are added but they collapse into one { 3, L } in the set. The chain
              // holds a row so that a message nested three deep also passes through the round
              // trip.
              auto* p = m.mutable_conn_rsp();
              p->set_granted (true);
              p->set_info ("why");
              p->add_equip()->set_model ("UA_1176");
              p->add_equip()->set_equip_id (4);
              p->set_spare_4 (true);
              p->set_spare_5 (true);
              p->set_news ("news");
              auto* chain = p->add_chains();
              chain->set_chain_id (3);
              fillRow (chain->add_rows(), 10);
              p->set_server_name ("Rack A");
          },
          { { 1, V }, { 2, L }, { 3, L }, { 4, V }, { 5, V }, { 6, L }, { 7, L }, { 8, L } } },
        { msg_base::STATUS_REQ,
          [] (msg_base& m)
          {
              m.mutable_status_req()->set_email ("e");
              m.mutable_status_req()->set_password ("p");
          },
          { { 1, L }, { 2, L } } },
        { msg_base::STATUS_RSP,
          [] (msg_base& m)
          {
              auto* p = m.mutable_status_rsp();
              p->add_status()->set_equip_id (9);
              p->set_credits (12.5f);
              p->set_cost_per_hour (3.0f);
          },
          { { 1, L }, { 2, F32 }, { 3, F32 } } },
        { msg_base::CONFIGURE, [&] (msg_base& m) { fillRow (m.mutable_configure()->add_rows(), 1); }, { { 1, L } } },
        { msg_base::SET_CODEC,
          [] (msg_base& m)
          {
              auto* p = m.mutable_set_codec();
              p->set_codec_type (1);
              p->set_bit_depth (24);
              p->set_bit_rate (512001);
              p->set_sample_rate (44100.0);
          },
          { { 1, V }, { 2, V }, { 3, V }, { 4, F64 } } },
        { msg_base::AUDIO_CMD,
          [] (msg_base& m)
          {
              auto* p = m.mutable_audio_cmd();
              p->set_cmd (msg_audio_cmd::AUDIO_START);
              p->set_delay_ms (500.0);
              p->set_spare_3 (1.0);
          },
          { { 1, V }, { 2, F64 }, { 3, F64 } } },
        { msg_base::SET_CONTROL,
          [] (msg_base& m)
          {
              auto* p = m.mutable_set_control();
              p->set_equip_id (5);
              p->set_ctrl_id (2);
              p->set_value (-0.5f);
          },
          { { 1, V }, { 2, V }, { 3, F32 } } },
        { msg_base::INDICATOR,
          [] (msg_base& m)
          {
              auto* p = m.mutable_indicator();
              p->set_equip_id (5);
              p->set_ind_id (1);
              p->set_spare_3 (2.0f);
              p->set_value (1.99);
              p->set_display ("GR -3");
          },
          { { 1, V }, { 2, V }, { 3, F32 }, { 4, F64 }, { 5, L } } },
        { msg_base::AUDIO,
          [] (msg_base& m)
          {
              auto* p = m.mutable_audio();
              p->set_spare_1 (true);
              p->set_channel (1);
              // The explicit length is needed because the data begins with a zero byte; from the
              // literal alone the string would be empty and field 3 would vanish.
              p->set_data (std::string ("\0\x01\xFF", 3));
              p->add_spare_4 (0.5f);
              p->add_spare_4 (-1.0f);
          },
          { { 1, V }, { 2, V }, { 3, L }, { 4, L } } },
        { msg_base::QUEUE_SIZE,
          [] (msg_base& m)
          {
              m.mutable_queue_size()->add_fill_ms (100.0);
              m.mutable_queue_size()->add_fill_ms (101.5);
              m.mutable_queue_size()->set_underflow (true);
          },
          { { 1, L }, { 2, V } } },
        { msg_base::MODIFY_QUEUE_SIZE,
          [] (msg_base& m)
          {
              m.mutable_modify_queue_size()->set_channel (1);
              m.mutable_modify_queue_size()->set_delta_ms (-12.0);
          },
          { { 1, V }, { 2, F64 } } },
        { msg_base::ERROR_MESSAGE, [] (msg_base& m) { m.mutable_error_msg()->set_error_message ("bad"); }, { { 1, L } } },
        { msg_base::CAPTURE_CMD,
          [] (msg_base& m)
          {
              // Set by number through a cast; it has to be non-zero for field 1 to be written.
              m.mutable_capture_cmd()->set_cmd (static_cast<msg_capture_cmd::capture_cmd_e> (2));
              m.mutable_capture_cmd()->set_value (7);
          },
          { { 1, V }, { 2, V } } },
        { msg_base::PING_REQ, [] (msg_base& m) { m.mutable_ping_req(); }, {} },
        { msg_base::PING_RSP, [] (msg_base& m) { m.mutable_ping_rsp(); }, {} },
        { msg_base::CLIENT_INFO,
          [] (msg_base& m)
          {
              m.mutable_client_info()->set_sample_rate (96000.0);
              m.mutable_client_info()->set_block_size (256);
          },
          { { 1, F64 }, { 2, V } } },
        { msg_base::SET_AUDIO_LINK,
          [] (msg_base& m)
          {
              auto* p = m.mutable_set_audio_link();
              p->set_slot (8);
              p->set_mix (0.75f);
              p->set_spare_3 (1.0f);
              p->set_gain_left (2.0f);
              p->set_gain_right (0.5f);
              p->set_mid_side (true);
          },
          { { 1, V }, { 2, F32 }, { 3, F32 }, { 4, F32 }, { 5, F32 }, { 6, V } } },
        { msg_base::AUDIO_LINK_IND,
          [] (msg_base& m)
          {
              auto* p = m.mutable_audio_link_ind();
              p->set_slot (2);
              p->set_level_left (0.1f);
              p->set_level_right (0.2f);
              p->set_clip_left (true);
              p->set_clip_right (true);
          },
          { { 1, V }, { 2, F32 }, { 3, F32 }, { 4, V }, { 5, V } } },
        { msg_base::OFFLINE,
          [] (msg_base& m)
          {
              auto* p = m.mutable_offline();
              // OFFLINE_STOP is 0 and would leave field 1 out, so a later command is used here.
              p->set_cmd (msg_offline::OFFLINE_PROCESS_DONE);
              p->set_capture_rate (44100);
              p->set_output_rate (48000);
              // A nested message is written once its mutable accessor has been called, which gives
              // field 6 its place in the set.
              p->mutable_set_audio_link()->set_slot (1);
          },
          { { 1, V }, { 2, V }, { 3, V }, { 6, L } } },
        { msg_base::OFFLINE_AUDIO,
          [] (msg_base& m)
          {
              auto* p = m.mutable_offline_audio();
              p->set_channel (1);
              p->set_data ("flac");
              p->add_spare_3 (1.0f);
          },
          { { 1, V }, { 2, L }, { 3, L } } },
        { msg_base::CRASH_INFO,
          [] (msg_base& m)
          {
              auto* p = m.mutable_crash_info();
              p->set_email_addr ("e");
              p->set_spare_2 (2);
              p->set_spare_3 (3);
              p->set_last_log_msg ("log");
              p->add_spare_5 (-5);
              p->add_spare_6 (6.0f);
          },
          { { 1, L }, { 2, V }, { 3, V }, { 4, L }, { 5, L }, { 6, L } } },
        { msg_base::MIDI_CMD,
          [] (msg_base& m)
          {
              auto* p = m.mutable_midi_cmd();
              p->set_equip_id (7);
              p->set_spare_2 (1);
              p->set_spare_3 (1);
              p->set_data ("\xF0\xF7");
          },
          { { 1, V }, { 2, V }, { 3, V }, { 4, L } } },
    };

    // Adding a type to the schema's count fails here until a row for it is added. Fatal, because
    // the loop relies on the table being complete.
    ASSERT_EQ (std::size (cases), static_cast<size_t> (Messages::numMsgTypes));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (Messages::msgTypeName (c.type));
        // Keeps the table free of gaps and duplicates: with the right count and each type equal to
        // its index, each type appears exactly once.
        ASSERT_EQ (static_cast<size_t> (c.type), i) << "one row per type, in type order";

        const auto msg = Messages::makeEnvelope (c.type);
        // Checked before the fill, which would select the member by itself and hide an envelope
        // that was created without it. For example, AUDIO is type 9 and its member is field 11.
        EXPECT_EQ (static_cast<int> (msg->sub_msg_case()), c.type + 2) << "the member of the type is selected";
        c.fill (*msg);

        // The test's splitter takes the client's frame apart again. One complete frame and no
        // bytes left over mean that the length in the header matches the payload exactly.
        fr::FrameSplitter splitter;
        splitter.feed (bytesOf (Framing::frameMessage (*msg)));
        std::string payload;
        ASSERT_EQ (splitter.next (payload), fr::FrameSplitter::Result::frame);
        EXPECT_EQ (splitter.pending(), 0u);

        // Envelope: the type (absent for 0) and the one member, field type + 2.
        const uint32_t member = static_cast<uint32_t> (c.type) + 2;
        // The two ping types also have their member here, as an empty length-delimited field,
        // because the envelope selects it. The frame of makePingReq in the first test holds the
        // type alone.
        const FieldSet envelope = c.type == 0 ? FieldSet { { member, L } } : FieldSet { { 1, V }, { member, L } };
        EXPECT_EQ (fieldsOf (payload), envelope) << describe (fieldsOf (payload));

        const auto fields = fr::scanFields (payload);
        ASSERT_TRUE (fields);
        for (const auto& f : *fields)
        {
            if (f.number == member)
            {
                // On a mismatch the message lists the fields actually found, which the set
                // comparison does not print in a readable form.
                EXPECT_EQ (fieldsOf (f.content), c.memberFields) << describe (fieldsOf (f.content));
            }
        }

        const auto back = parse (payload);
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->msg_type(), c.type);
        EXPECT_EQ (static_cast<int> (back->sub_msg_case()), c.type + 2);
        // Encoding the parsed copy again and comparing the bytes checks every value at once,
        // without naming the fields one by one.
        EXPECT_EQ (fr::toHex (payloadOf (*back)), fr::toHex (payload));
    }
}

TEST (ProtocolTest, NestedMessagesCarryEveryField)
{
    using namespace ClientAudio;
    // As in the table above, each field gets a non-default value so that it appears in the
    // encoding. What is compared is the field numbers and wire types, not the values.
    equip_info info;
    info.set_model ("UA_1176");
    info.set_short_name ("UA_1176_1");
    info.set_long_name ("1176");
    info.set_category ("Compressor");
    info.set_converter ("AD");
    info.set_format ("stereo");
    info.set_equip_id (12);
    info.set_spare_8 (1);
    info.set_num_channels (2);
    info.set_num_indicators (3);
    info.set_manufacturer ("UA");
    info.set_available (true);

    chain_info chain;
    chain.set_chain_id (1);
    chain.set_name ("Vocal");
    chain.set_category ("Vox");
    chain.add_rows()->set_left_id (12);

    row r;
    r.set_left_id (1);
    r.set_right_id (200);
    r.set_spare_3 (3);
    r.set_spare_4 (4);

    equip_res res;
    // Larger than 32 bits can hold (about 4.29e9), so the pair is a realistic load for fields that
    // must be 64 bits wide.
    res.set_start_ms (1700000000000);
    res.set_end_ms (1700000360000);

    equip_status status;
    status.set_state (equip_status::STATE_FREE);
    status.set_preview (45000);
    status.set_spare_3 (true);
    status.set_min_per_credit (2.5);
    *status.add_reservations() = res;
    // USE_FREE is 0 and would not be written, which would drop field 6 from the expected set.
    status.set_in_use (equip_status::USE_IN_RACK);
    status.set_equip_id (12);

    const struct
    {
        const char* name;
        // Encoded directly and not inside an envelope, so the scan sees the nested message's own
        // fields at its top level.
        std::string bytes;
        FieldSet fields;
    } cases[] = {
        { "equip_info", info.SerializeAsString(),
          { { 1, L }, { 2, L }, { 3, L }, { 4, L }, { 5, L }, { 6, L }, { 7, V }, { 8, V }, { 9, V }, { 10, V }, { 11, L }, { 12, V } } },
        { "chain_info", chain.SerializeAsString(), { { 1, V }, { 2, L }, { 3, L }, { 4, L } } },
        { "row", r.SerializeAsString(), { { 1, V }, { 2, V }, { 3, V }, { 4, V } } },
        { "equip_res", res.SerializeAsString(), { { 1, V }, { 2, V } } },
        { "equip_status", status.SerializeAsString(), { { 1, V }, { 2, V }, { 3, V }, { 4, F64 }, { 5, L }, { 6, V }, { 7, V } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (fieldsOf (c.bytes), c.fields) << describe (fieldsOf (c.bytes));
    }
}

// The stream tick's envelopes: one refilled after another payload carries exactly what a fresh
// one would, and the pool hands an envelope out again only once no one else holds it, keeping
// no more than its capacity.
TEST (ProtocolTest, PooledEnvelopesRefillLikeFreshOnesAndAreReusedOnlyWhenReleased)
{
    // The pool is made for one message type and a capacity of 2, which the count of held envelopes
    // further down depends on.
    Messages::EnvelopePool audio (ClientAudio::msg_base::AUDIO, 2);
    // The large payload goes in first and the small one after it, so that any bytes left from the
    // earlier fill would show up in the comparison.
    const std::string big (3000, 'x'), small ("abc");

    auto first = audio.take();
    Messages::refillAudio (*first, 1, big.data(), big.size());
    // A plain address that does not count as a holder. Keeping a second shared pointer for the
    // comparison would prevent the pool from reusing the envelope.
    const auto* firstAddress = first.get();
    auto second = audio.take();
    EXPECT_NE (second.get(), firstAddress) << "handed out while still held";
    // Releases the second envelope, so that it is back with the pool before the reuse check.
    second.reset();

    first.reset(); // the Sender has written it
    auto again = audio.take();
    EXPECT_EQ (again.get(), firstAddress);
    // Refills the same envelope twice: three bytes after 3000, then no data at all, given as a
    // null pointer with size 0. The second must clear the data field and not leave "abc" behind.
    // The channel also changes, from 1 to 2.
    for (const auto& [data, size] : { std::pair<const void*, size_t> { small.data(), small.size() }, { nullptr, 0 } })
    {
        Messages::refillAudio (*again, 2, data, size);
        EXPECT_EQ (again->SerializeAsString(), Messages::makeAudio (2, data, size)->SerializeAsString());
    }

    // Past its capacity the pool still gives envelopes, new ones it does not keep.
    std::vector<Messages::MsgPtr> held { again, audio.take(), audio.take(), audio.take() };
    // Four envelopes are held at once from a pool of 2, so at least two of them must be extra
    // ones. Counting distinct addresses shows that none was handed out twice.
    std::set<const void*> distinct;
    for (const auto& m : held)
        distinct.insert (m.get());
    EXPECT_EQ (distinct.size(), 4u);

    // The same refill check for a repeated field: after three values, a refill with one must
    // replace the list and not append to it or leave its tail.
    Messages::EnvelopePool queue (ClientAudio::msg_base::QUEUE_SIZE, 1);
    auto q = queue.take();
    Messages::refillQueueSize (*q, { 1.0, 2.0, 3.0 });
    // The release has to come before the next take. In a plain assignment, take would run while q
    // still held the envelope, and the pool would give a new one that has nothing old to clear.
    q.reset();
    q = queue.take();
    Messages::refillQueueSize (*q, { 4.5 });
    EXPECT_EQ (q->SerializeAsString(), Messages::makeQueueSize ({ 4.5 })->SerializeAsString());
}
