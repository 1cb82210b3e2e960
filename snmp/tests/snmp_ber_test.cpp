// The SNMP codec: the exact bytes of requests, and datagrams an agent could
// send or a stranger could forge.
#include <snmp/lm_snmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Builds a request with one varbind in the codec's own form. The message starts out as zeros and
// no value is copied in, so a case that sets nothing more encodes a zero INTEGER or a string of
// zero bytes. The community is copied with strcpy and must fit the field with its terminator.
std::unique_ptr<LmSnmpMessage> RequestOf(const char* community, BYTE kind, LONG id, const char* oid,
                                       BYTE type, size_t value_length) {
  auto m = std::make_unique<LmSnmpMessage>();
  std::memset(m.get(), 0, sizeof *m);
  std::strcpy(m->community, community);
  m->pdu_kind = kind;
  m->request_id = id;
  m->varbind_count = 1;
  m->varbinds[0].oid_length =
      static_cast<WORD>(4 * LmSnmpParseOid(oid, m->varbinds[0].arcs, LM_SNMP_MAX_ARCS));
  m->varbinds[0].value_type = type;
  m->varbinds[0].value_length = static_cast<WORD>(value_length);
  return m;
}

// Gives the encoder a buffer of full datagram size and cuts it to the length reported, so callers
// can compare whole messages. The check is an EXPECT because gtest's ASSERT forms return without a
// value and do not compile in a function that returns one; a caller that indexes the result has to
// check its size first.
Bytes Encode(const LmSnmpMessage& m) {
  Bytes out(LM_SNMP_DATAGRAM_SIZE);
  DWORD length = 0;
  EXPECT_EQ(0, LmSnmpEncodeRequest(&m, out.data(), out.size(), &length));
  out.resize(length);
  return out;
}

// Joins byte lists, so that a table row can mix literal headers with text. It adds no tag or
// length; the literals around it must already count what is joined.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The characters alone, without a terminating zero, as an OCTET STRING carries them.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Compares whole datagrams, so a wrong length at any nesting level shows. In the first row the
// message length is 41: 3 for the version, 8 for the community and 30 for the PDU. An OID's first
// two arcs share one byte, 1 * 40 + 3 = 0x2B, and larger arcs go out seven bits at a time: 300 is
// 2 * 128 + 44, hence 0x82 0x2C.
TEST(LmBerEncode, RequestsHaveTheirExactBytes) {
  struct Case {
    const char* name;
    const char* community;
    BYTE kind;
    LONG id;
    const char* oid;
    BYTE type;
    // Length of the value as the message holds it, not as it is sent: an INTEGER is given as 4
    // bytes here, yet its zero is expected on the wire as the single byte in 02 01 00.
    size_t value_length;
    Bytes want;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"console language, id 42", "public", LM_SNMP_GET, 42, "1.3.6.1.2.1.43.5.1.1.10", LM_BER_INTEGER, 4,
       Concat({{0x30, 35 + 6, 0x02, 0x01, 0x00, 0x04, 6},
               Text("public"),
               {0xA0, 0x1C, 0x02, 0x01, 0x2A, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x11, 0x30, 0x0F, 0x06, 0x0A,
                0x2B, 0x06, 0x01, 0x02, 0x01, 0x2B, 0x05, 0x01, 0x01, 0x0A, 0x02, 0x01, 0x00}})},
      {"get-next with a one-byte string placeholder and big arcs", "c", LM_SNMP_GET_NEXT, 0x12345, "1.3.6.1.4.1.300.70000",
       LM_BER_OCTET_STRING, 1,
       Concat({{0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x01},
               Text("c"),
               {0xA1, 0x1E, 0x02, 0x03, 0x01, 0x23, 0x45, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x11, 0x30, 0x0F,
                0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x2C, 0x84, 0xA2, 0x70, 0x04, 0x01, 0x00}})},
      {"id 128 needs a sign byte, a negative id is short", "", LM_SNMP_GET, 128, "1.3", LM_BER_INTEGER, 4,
       {0x30, 0x1B, 0x02, 0x01, 0x00, 0x04, 0x00, 0xA0, 0x14, 0x02, 0x02, 0x00, 0x80, 0x02, 0x01, 0x00, 0x02, 0x01,
        0x00, 0x30, 0x08, 0x30, 0x06, 0x06, 0x01, 0x2B, 0x02, 0x01, 0x00}},
      {"no arcs", "", LM_SNMP_GET, -1, "", LM_BER_INTEGER, 4,
       {0x30, 0x1A, 0x02, 0x01, 0x00, 0x04, 0x00, 0xA0, 0x13, 0x02, 0x01, 0xFF, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
        0x30, 0x08, 0x30, 0x06, 0x06, 0x01, 0x00, 0x02, 0x01, 0x00}},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto m = RequestOf(c.community, c.kind, c.id, c.oid, c.type, c.value_length);
    EXPECT_EQ(c.want, Encode(*m)) << c.name;
  }
}

// A 300-byte value pushes the message past what a one-byte length can say, so the outer header
// becomes four bytes: the tag, 0x82 and a two-byte length, high byte first.
TEST(LmBerEncode, LongMessagesUseLongLengthsAndTooSmallBuffersFail) {
  auto m = RequestOf("public", LM_SNMP_GET, 1, "1.3.6.1", LM_BER_OCTET_STRING, 300);
  Bytes out = Encode(*m);
  // Stops the test before the header bytes are indexed, as Encode only records a failure and still
  // returns.
  ASSERT_GT(out.size(), 300u);
  EXPECT_EQ(0x30, out[0]);
  EXPECT_EQ(0x82, out[1]);
  EXPECT_EQ(out.size() - 4, static_cast<size_t>(out[2] << 8 | out[3]));
  // One byte less than the message needs, the tightest buffer that must be refused.
  Bytes small(out.size() - 1);
  DWORD length = 0;
  EXPECT_EQ(-1, LmSnmpEncodeRequest(m.get(), small.data(), small.size(), &length));
}

// Wraps content in a tag and the shortest length form that fits: 100 bytes give 0x64, 200 give
// 0x81 0xC8, 300 give 0x82 0x01 0x2C. Content must stay below 65536 bytes, since only two length
// bytes are written. The long forms are needed here: thirty varbinds of 9 bytes already make 270.
Bytes BerTlv(BYTE tag, const Bytes& content) {
  Bytes out{tag};
  if (content.size() < 128) {
    out.push_back(static_cast<BYTE>(content.size()));
  } else if (content.size() < 256) {
    out.push_back(0x81);
    out.push_back(static_cast<BYTE>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<BYTE>(content.size() >> 8));
    out.push_back(static_cast<BYTE>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// A GetResponse around the given varbind bytes.
Bytes Reply(LONG id, const Bytes& varbinds, const std::string& community = "public",
               BYTE error = 0) {
  // The request id is written as one content byte, so only ids from -128 to 127 survive; the tests
  // use 7. The varbinds go in as given, unchecked, which lets a case put malformed bytes inside a
  // well-formed envelope whose lengths still add up.
  Bytes pdu =
      BerTlv(0xA2, Concat({{0x02, 0x01, static_cast<BYTE>(id), 0x02, 0x01, error, 0x02, 0x01, 0x00},
                        BerTlv(0x30, varbinds)}));
  return BerTlv(0x30, Concat({{0x02, 0x01, 0x00}, BerTlv(0x04, Text(community)), pdu}));
}

// A varbind for 1.3.6.1 with the value bytes given.
Bytes Varbind(const Bytes& value) {
  // The value comes with its own tag and length, so a case can also supply an empty, oversized or
  // unknown element.
  return BerTlv(0x30, Concat({{0x06, 0x03, 0x2B, 0x06, 0x01}, value}));
}

// A request carrying an unsigned value of 2^31 or more writes it as a
// non-negative integer: a zero byte, then its four bytes.
TEST(LmBerEncode, UnsignedValuesFromTwoToTheThirtyFirstTakeFiveBytes) {
  for (const BYTE type : {LM_BER_COUNTER, LM_BER_GAUGE, LM_BER_TIMETICKS}) {
    auto m = RequestOf("public", LM_SNMP_SET, 1, "1.3.6.1", type, 4);
    const DWORD value = 0x80000001u;
    // The value field holds numbers as four bytes in host order; the encoder has to turn them
    // round for the wire.
    std::memcpy(m->varbinds[0].value, &value, 4);
    const Bytes out = Encode(*m);
    const Bytes want = {type, 0x05, 0x00, 0x80, 0x00, 0x00, 0x01};
    // Keeps the iterator arithmetic below inside the buffer. The varbind's value is the last
    // element of the message, so its bytes can be compared from the end.
    ASSERT_GE(out.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.end() - want.size())) << int(type);
    // The lengths around it count the fifth byte.
    EXPECT_EQ(out.size() - 2, out[1]);
  }
}

// Wraps each value in the same reply and checks the envelope as well as the value. Longer
// encodings than needed are accepted as long as the number fits: FF FF FF FF FF FE is still -2,
// and 00 00 05 is 5.
TEST(LmBerDecode, ReadsResponsesOfEveryValueType) {
  struct Case {
    const char* name;
    Bytes value;
    BYTE type;
    LONG integer;
    std::string bytes;
  };
  // The unsigned types reach 2^32 - 1: from 2^31 up in five bytes, a zero
  // byte first (an agent up 248 days and more, a counter past half its
  // range); their 32 bits are kept as they are.
  const auto bits = [](DWORD v) { return static_cast<LONG>(v); };
  const std::vector<Case> cases = {
      {"integer -2", {0x02, 0x01, 0xFE}, LM_BER_INTEGER, -2, ""},
      {"gauge in four bytes", {0x42, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}, LM_BER_GAUGE, 0x7FFFFFFF, ""},
      {"timeticks", {0x43, 0x02, 0x01, 0x00}, LM_BER_TIMETICKS, 256, ""},
      {"timeticks of 2^31 in five bytes", {0x43, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00},
       LM_BER_TIMETICKS, bits(0x80000000u), ""},
      {"counter of 2^32 - 1 in five bytes", {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
       LM_BER_COUNTER, bits(0xFFFFFFFFu), ""},
      {"gauge of 2^31 + 5 in five bytes", {0x42, 0x05, 0x00, 0x80, 0x00, 0x00, 0x05}, LM_BER_GAUGE,
       bits(0x80000005u), ""},
      {"timeticks written without the zero byte", {0x43, 0x04, 0x80, 0x00, 0x00, 0x01},
       LM_BER_TIMETICKS, bits(0x80000001u), ""},
      {"gauge with a redundant zero byte", {0x42, 0x03, 0x00, 0x00, 0x05}, LM_BER_GAUGE, 5, ""},
      {"integer -2 with redundant sign bytes", {0x02, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
       LM_BER_INTEGER, -2, ""},
      {"octet string", {0x04, 0x03, 'a', 'b', 'c'}, LM_BER_OCTET_STRING, 0, "abc"},
      {"octet string with a four-byte length", {0x04, 0x84, 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c'},
       LM_BER_OCTET_STRING, 0, "abc"},
      {"null", {0x05, 0x00}, LM_BER_NULL, 0, ""},
  };
  for (const Case& c : cases) {
    Bytes d = Reply(7, Varbind(c.value));
    auto m = std::make_unique<LmSnmpMessage>();
    ASSERT_EQ(0, LmSnmpDecodeReply(m.get(), d.data(), d.size())) << c.name;
    EXPECT_EQ(LM_SNMP_RESPONSE, m->pdu_kind) << c.name;
    EXPECT_EQ(7, m->request_id) << c.name;
    EXPECT_STREQ("public", m->community) << c.name;
    ASSERT_EQ(1, m->varbind_count) << c.name;
    const LmSnmpVarbind& vb = m->varbinds[0];
    // Four arcs of four bytes each.
    EXPECT_EQ(16, vb.oid_length) << c.name;
    EXPECT_EQ(1u, vb.arcs[0]);
    EXPECT_EQ(3u, vb.arcs[1]);
    EXPECT_EQ(6u, vb.arcs[2]);
    EXPECT_EQ(1u, vb.arcs[3]);
    EXPECT_EQ(c.type, vb.value_type) << c.name;
    // Text is compared over value_length, so the check does not lean on a terminator. Numbers are
    // read back as four host-order bytes however many came on the wire, and a null has no value to
    // compare.
    if (c.type == LM_BER_OCTET_STRING) {
      EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(vb.value), vb.value_length))
          << c.name;
    } else if (c.type != LM_BER_NULL) {
      LONG v = 0;
      std::memcpy(&v, vb.value, 4);
      EXPECT_EQ(c.integer, v) << c.name;
    }
  }
}

// Expects -1 for each datagram in the table. Number limits depend on the tag: 00 FF FF FF FF is
// refused as an INTEGER, being above 2^31 - 1, while the decoding test above accepts the same
// bytes as a counter. FF 7F FF FF FF is -2147483649, one below the smallest LONG.
TEST(LmBerDecode, DropsMalformedDatagrams) {
  Bytes good = Reply(7, Varbind({0x02, 0x01, 0x05}));
  // A trap's PDU has another layout than a reply's: enterprise OID, four-byte agent address,
  // generic and specific codes, time stamp and an empty varbind list, with no request id. The last
  // row of the table repeats it with a three-byte address and both outer lengths lowered by one,
  // so that the lengths still agree.
  Bytes trap = {0x30, 0x1D, 0x02, 0x01, 0x00, 0x04, 0x01, 'p',  0xA4, 0x15, 0x06,
                0x02, 0x2B, 0x06, 0x40, 0x04, 127,  0,    0,    1,    0x02, 0x01,
                0x00, 0x02, 0x01, 0x00, 0x43, 0x01, 0x00, 0x30, 0x00};
  // Sanity: the base cases read.
  auto m = std::make_unique<LmSnmpMessage>();
  // Without these two reads, a decoder that refused everything would pass the table below.
  ASSERT_EQ(0, LmSnmpDecodeReply(m.get(), good.data(), good.size()));
  ASSERT_EQ(0, LmSnmpDecodeReply(m.get(), trap.data(), trap.size()));
  EXPECT_EQ(LM_SNMP_TRAP, m->pdu_kind);

  // One varbind more than the thirty that the next test accepts.
  Bytes many_varbinds;
  for (int i = 0; i < 31; ++i) {
    Bytes vb = Varbind({0x05, 0x00});
    many_varbinds.insert(many_varbinds.end(), vb.begin(), vb.end());
  }
  Bytes long_oid = {0x06, 60};  // 61 arcs: the first byte gives two
  long_oid.push_back(0x2B);
  for (int i = 0; i < 59; ++i) long_oid.push_back(0x01);

  struct Case {
    const char* name;
    Bytes datagram;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"length past the end", Concat({{0x30, 0x7F}, Bytes(good.begin() + 2, good.end())})},
      {"long length past the end", {0x30, 0x82, 0x10, 0x00, 0x02, 0x01, 0x00}},
      {"length in five bytes", {0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01, 0x00}},
      {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}},
      {"high tag number", {0x3F, 0x01, 0x00}},
      {"wrong message tag", Concat({{0x31}, Bytes(good.begin() + 1, good.end())})},
      {"trailing byte", Concat({good, {0x00}})},
      {"truncated", Bytes(good.begin(), good.end() - 1)},
      {"integer without content", Reply(7, Varbind({0x02, 0x00}))},
      {"counter without content", Reply(7, Varbind({0x41, 0x00}))},
      {"request id without content", Concat({{0x30, 0x18, 0x02, 0x01, 0x00, 0x04, 0x01, 'p', 0xA2, 0x10, 0x02, 0x00,
                                               0x02, 0x01, 0x00, 0x02, 0x01, 0x00},
                                              Varbind({0x05, 0x00})})},
      {"integer above the signed range", Reply(7, Varbind({0x02, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}))},
      {"integer below the signed range", Reply(7, Varbind({0x02, 0x05, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}))},
      {"counter past 32 bits", Reply(7, Varbind({0x41, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}))},
      {"timeticks past 32 bits behind zero bytes",
       Reply(7, Varbind({0x43, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}))},
      {"negative gauge in five bytes", Reply(7, Varbind({0x42, 0x05, 0xFF, 0x80, 0x00, 0x00, 0x00}))},
      {"null with content", Reply(7, Varbind({0x05, 0x01, 0x00}))},
      {"unknown value tag", Reply(7, Varbind({0x09, 0x00}))},
      {"31 varbinds", Reply(7, many_varbinds)},
      {"oid with 61 arcs", Reply(7, BerTlv(0x30, Concat({long_oid, {0x05, 0x00}})))},
      {"oid ending inside an arc", Reply(7, Concat({{0x30, 0x07, 0x06, 0x03, 0x2B, 0x06, 0x81, 0x05, 0x00}}))},
      {"arc above 32 bits", Reply(7, Concat({{0x30, 0x0B, 0x06, 0x07, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x80, 0x00, 0x05, 0x00}}))},
      {"empty varbind", Reply(7, {0x30, 0x00})},
      {"varbind with extra element", Reply(7, {0x30, 0x09, 0x06, 0x01, 0x2B, 0x05, 0x00, 0x05, 0x00, 0x05, 0x00})},
      {"sequences nested where a varbind list goes",
       Reply(7, {0x30, 0x08, 0x30, 0x06, 0x30, 0x04, 0x30, 0x02, 0x30, 0x00})},
      {"request pdu tag", [&good] {
         Bytes d = good;
         // Index 13, where the reply tag 0xA2 stood: 2 bytes of message header, 3 of version, then
         // 2 + 6 of community. This holds only while the message is short enough for a one-byte
         // length.
         d[2 + 3 + 2 + 6] = 0xA0;  // after the version and "public"
         return d;
       }()},
      {"community over 32 bytes", Reply(7, Varbind({0x05, 0x00}), std::string(33, 'c'))},
      {"trap agent address of 3 bytes",
       {0x30, 0x1C, 0x02, 0x01, 0x00, 0x04, 0x01, 'p', 0xA4, 0x14, 0x06, 0x02, 0x2B, 0x06, 0x40, 0x03, 127, 0, 1,
        0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x43, 0x01, 0x00, 0x30, 0x00}},
  };
  for (const Case& c : cases) {
    // A new message for each case, so nothing an earlier read left behind can affect the result.
    auto reply = std::make_unique<LmSnmpMessage>();
    EXPECT_EQ(-1, LmSnmpDecodeReply(reply.get(), c.datagram.data(), c.datagram.size())) << c.name;
  }
}

// The accepting side of two limits whose refusing side, 31 varbinds and 61 arcs, stands in the
// table above. Together they pin each limit to the exact count.
TEST(LmBerDecode, AcceptsExactlyThirtyVarbindsAndSixtyArcs) {
  Bytes thirty;
  for (int i = 0; i < 30; ++i) {
    Bytes vb = Varbind({0x05, 0x00});
    thirty.insert(thirty.end(), vb.begin(), vb.end());
  }
  Bytes d = Reply(7, thirty);
  auto m = std::make_unique<LmSnmpMessage>();
  ASSERT_EQ(0, LmSnmpDecodeReply(m.get(), d.data(), d.size()));
  EXPECT_EQ(30, m->varbind_count);

  // 59 content bytes: 0x2B gives two arcs and the 58 that follow give one each, 60 in all. At four
  // bytes an arc that makes the 240 expected below.
  Bytes oid = {0x06, 59, 0x2B};
  for (int i = 0; i < 58; ++i) oid.push_back(0x01);
  d = Reply(7, BerTlv(0x30, Concat({oid, {0x05, 0x00}})));
  ASSERT_EQ(0, LmSnmpDecodeReply(m.get(), d.data(), d.size()));
  EXPECT_EQ(240, m->varbinds[0].oid_length);
}

// Spaces, tabs, commas and dots all separate arcs, and a run of them, or one at either end, adds
// no empty arc: the text below has exactly four, with 6 third despite the doubled dot.
TEST(LmSnmpOid, ParsesTextAndJudgesWalkSteps) {
  DWORD arcs[LM_SNMP_MAX_ARCS];
  ASSERT_EQ(4u, LmSnmpParseOid(" .1,3..6\t1 ", arcs, LM_SNMP_MAX_ARCS));
  EXPECT_EQ(6u, arcs[2]);
  struct Case {
    const char* prev;
    const char* next;
    bool advances;
  };
  // The column being walked. A step counts as progress only if the next OID lies under it and
  // comes after the previous one, which is what keeps a walk from looping. The first step starts
  // from the column itself. In the fifth row the OID does move forward, from 3.2 to 4.1, but has
  // left the column; an empty OID is no progress either.
  const char* column = "1.3.6.1.4.1.9.1.3";
  const std::vector<Case> cases = {
      {"1.3.6.1.4.1.9.1.3", "1.3.6.1.4.1.9.1.3.1", true},
      {"1.3.6.1.4.1.9.1.3.1", "1.3.6.1.4.1.9.1.3.2", true},
      {"1.3.6.1.4.1.9.1.3.2", "1.3.6.1.4.1.9.1.3.2", false},  // agent repeats itself
      {"1.3.6.1.4.1.9.1.3.2", "1.3.6.1.4.1.9.1.3.1", false},  // goes back
      {"1.3.6.1.4.1.9.1.3.2", "1.3.6.1.4.1.9.1.4.1", false},  // next column
      {"1.3.6.1.4.1.9.1.3.2", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.advances, LmSnmpOidAdvances(column, c.prev, c.next)) << c.next;
}

}  // namespace
