// BER codec of the SNMP client: one writer and one reader per element. The
// writers know every element's size before they write it; the readers never
// look past the element that encloses them.
#include <snmp/lm_snmp.h>

#include <cstring>

namespace {

// ---- writing ---------------------------------------------------------

struct Writer {
  BYTE* buffer;
  size_t capacity;
  size_t pos = 0;
  bool ok = true;

  void Byte(BYTE b) {
    if (pos >= capacity) {
      ok = false;
      return;
    }
    buffer[pos++] = b;
  }
  void Bytes(const BYTE* data, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(data[i]);
  }
};

size_t LengthSize(size_t length) {
  if (length < 128) return 1;
  if (length < 256) return 2;
  return 3;
}

size_t Full(size_t content) { return 1 + LengthSize(content) + content; }

// Short form for 0-127, 0x81 nn for 128-255, 0x82 hh ll up to 65535.
void LmBerPutLength(Writer& w, size_t length) {
  if (length > 0xFFFF) {
    w.ok = false;
  } else if (length < 128) {
    w.Byte(static_cast<BYTE>(length));
  } else if (length < 256) {
    w.Byte(0x81);
    w.Byte(static_cast<BYTE>(length));
  } else {
    w.Byte(0x82);
    w.Byte(static_cast<BYTE>(length >> 8));
    w.Byte(static_cast<BYTE>(length));
  }
}

// The fewest two's-complement bytes (1 to 4) of a signed 32-bit value.
size_t IntegerContentSize(LONG value) {
  size_t n = 4;
  auto v = static_cast<DWORD>(value);
  while (n > 1) {
    DWORD top9 = (v >> ((n - 1) * 8 - 1)) & 0x1FF;
    if (top9 != 0 && top9 != 0x1FF) break;
    --n;
  }
  return n;
}

// The unsigned application types (Counter, Gauge, TimeTicks): 0 to 2^32 - 1,
// written as non-negative integers (five bytes from 2^31 up).
bool IsUnsignedTag(BYTE tag) {
  return tag == LM_BER_COUNTER || tag == LM_BER_GAUGE || tag == LM_BER_TIMETICKS;
}

// The content bytes of a value of an integer type, its 32 bits in `value`.
size_t ValueContentSize(BYTE tag, LONG value) {
  if (IsUnsignedTag(tag) && value < 0) return 5;
  return IntegerContentSize(value);
}

void LmBerPutInteger(Writer& w, BYTE tag, LONG value) {
  size_t n = ValueContentSize(tag, value);
  w.Byte(tag);
  LmBerPutLength(w, n);
  auto v = static_cast<DWORD>(value);
  for (size_t i = n; i > 0; --i) w.Byte(i > 4 ? BYTE{0} : static_cast<BYTE>(v >> ((i - 1) * 8)));
}

void LmBerPutOctetString(Writer& w, BYTE tag, const BYTE* data, size_t n) {
  w.Byte(tag);
  LmBerPutLength(w, n);
  w.Bytes(data, n);
}

void LmBerPutNull(Writer& w, BYTE tag) {
  w.Byte(tag);
  w.Byte(0);
}

size_t ArcSize(DWORD arc) {
  size_t n = 1;
  while (arc >= 0x80) {
    arc >>= 7;
    ++n;
  }
  return n;
}

size_t OidContentSize(const DWORD* arcs, size_t count) {
  if (count < 2) return 1;
  size_t n = 1;
  for (size_t i = 2; i < count; ++i) n += ArcSize(arcs[i]);
  return n;
}

void LmBerPutOid(Writer& w, const DWORD* arcs, size_t count) {
  w.Byte(LM_BER_OID);
  LmBerPutLength(w, OidContentSize(arcs, count));
  if (count == 0) {
    w.Byte(0);
    return;
  }
  if (count == 1) {
    w.Byte(static_cast<BYTE>(40 * arcs[0]));
    return;
  }
  w.Byte(static_cast<BYTE>(40 * arcs[0] + arcs[1]));
  for (size_t i = 2; i < count; ++i) {
    for (size_t g = ArcSize(arcs[i]); g > 0; --g) {
      auto b = static_cast<BYTE>((arcs[i] >> ((g - 1) * 7)) & 0x7F);
      w.Byte(g > 1 ? static_cast<BYTE>(b | 0x80) : b);
    }
  }
}

bool IsIntegerTag(BYTE tag) {
  return tag == LM_BER_INTEGER || tag == LM_BER_COUNTER || tag == LM_BER_GAUGE ||
         tag == LM_BER_TIMETICKS;
}

bool IsBytesTag(BYTE tag) {
  return tag == LM_BER_OCTET_STRING || tag == LM_BER_IPADDRESS || tag == LM_BER_OPAQUE;
}

size_t ArcCount(const LmSnmpVarbind& vb) {
  return vb.oid_length / 4 > LM_SNMP_MAX_ARCS ? LM_SNMP_MAX_ARCS : vb.oid_length / 4;
}

LONG ValueInteger(const LmSnmpVarbind& vb) {
  LONG v = 0;
  std::memcpy(&v, vb.value, sizeof v);
  return v;
}

size_t ValueFull(const LmSnmpVarbind& vb) {
  if (IsIntegerTag(vb.value_type)) return Full(ValueContentSize(vb.value_type, ValueInteger(vb)));
  if (IsBytesTag(vb.value_type))
    return Full(vb.value_length > LM_SNMP_MAX_VALUE ? LM_SNMP_MAX_VALUE : vb.value_length);
  if (vb.value_type == LM_BER_OID) {
    size_t n =
        vb.value_length / 4 > LM_SNMP_MAX_VALUE / 4 ? LM_SNMP_MAX_VALUE / 4 : vb.value_length / 4;
    DWORD arcs[LM_SNMP_MAX_VALUE / 4];
    std::memcpy(arcs, vb.value, n * 4);
    return Full(OidContentSize(arcs, n));
  }
  return 2;
}

void LmBerPutValue(Writer& w, const LmSnmpVarbind& vb) {
  if (IsIntegerTag(vb.value_type)) {
    LmBerPutInteger(w, vb.value_type, ValueInteger(vb));
  } else if (IsBytesTag(vb.value_type)) {
    size_t n = vb.value_length > LM_SNMP_MAX_VALUE ? LM_SNMP_MAX_VALUE : vb.value_length;
    LmBerPutOctetString(w, vb.value_type, vb.value, n);
  } else if (vb.value_type == LM_BER_OID) {
    size_t n =
        vb.value_length / 4 > LM_SNMP_MAX_VALUE / 4 ? LM_SNMP_MAX_VALUE / 4 : vb.value_length / 4;
    DWORD arcs[LM_SNMP_MAX_VALUE / 4];
    std::memcpy(arcs, vb.value, n * 4);
    LmBerPutOid(w, arcs, n);
  } else {
    LmBerPutNull(w, vb.value_type);
  }
}

size_t VarbindContentSize(const LmSnmpVarbind& vb) {
  return Full(OidContentSize(vb.arcs, ArcCount(vb))) + ValueFull(vb);
}

void LmBerPutVarbind(Writer& w, const LmSnmpVarbind& vb) {
  w.Byte(LM_BER_SEQUENCE);
  LmBerPutLength(w, VarbindContentSize(vb));
  LmBerPutOid(w, vb.arcs, ArcCount(vb));
  LmBerPutValue(w, vb);
}

size_t VarbindListContentSize(const LmSnmpMessage& m) {
  size_t n = 0;
  for (size_t i = 0; i < m.varbind_count && i < LM_SNMP_MAX_VARBINDS; ++i)
    n += Full(VarbindContentSize(m.varbinds[i]));
  return n;
}

void LmBerPutVarbindList(Writer& w, const LmSnmpMessage& m) {
  w.Byte(LM_BER_SEQUENCE);
  LmBerPutLength(w, VarbindListContentSize(m));
  for (size_t i = 0; i < m.varbind_count && i < LM_SNMP_MAX_VARBINDS; ++i)
    LmBerPutVarbind(w, m.varbinds[i]);
}

BYTE PduTag(BYTE kind) {
  switch (kind) {
    case LM_SNMP_GET:
      return 0xA0;
    case LM_SNMP_GET_NEXT:
      return 0xA1;
    case LM_SNMP_SET:
      return 0xA3;
    default:
      return 0;
  }
}

// Request id in the fewest bytes; error status and index are always 0 in a
// request.
size_t PduContentSize(const LmSnmpMessage& m) {
  return Full(IntegerContentSize(m.request_id)) + 3 + 3 + Full(VarbindListContentSize(m));
}

void LmBerPutPdu(Writer& w, const LmSnmpMessage& m) {
  BYTE tag = PduTag(m.pdu_kind);
  if (tag == 0) return;
  w.Byte(tag);
  LmBerPutLength(w, PduContentSize(m));
  LmBerPutInteger(w, LM_BER_INTEGER, m.request_id);
  LmBerPutInteger(w, LM_BER_INTEGER, 0);
  LmBerPutInteger(w, LM_BER_INTEGER, 0);
  LmBerPutVarbindList(w, m);
}

size_t CommunityLength(const LmSnmpMessage& m) {
  return strnlen(m.community, LM_SNMP_COMMUNITY_SIZE - 1);
}

void LmBerPutMessage(Writer& w, const LmSnmpMessage& m) {
  size_t pdu = PduTag(m.pdu_kind) != 0 ? Full(PduContentSize(m)) : 0;
  w.Byte(LM_BER_SEQUENCE);
  LmBerPutLength(w, 3 + Full(CommunityLength(m)) + pdu);
  LmBerPutInteger(w, LM_BER_INTEGER, 0);
  LmBerPutOctetString(w, LM_BER_OCTET_STRING, reinterpret_cast<const BYTE*>(m.community),
                      CommunityLength(m));
  LmBerPutPdu(w, m);
}

// ---- reading ---------------------------------------------------------

// A view of the bytes of one enclosing element.
struct Reader {
  const BYTE* data;
  size_t size;
  size_t pos = 0;

  size_t Left() const { return size - pos; }
};

// A tag byte; the high-tag-number form (low five bits all set) is refused.
bool LmBerGetTag(Reader& r, BYTE* tag) {
  if (r.Left() < 1) return false;
  BYTE t = r.data[r.pos++];
  if ((t & 0x1F) == 0x1F) return false;
  *tag = t;
  return true;
}

// Short form, or the long form in one to four bytes (0x81 to 0x84; some
// agents always write four); the length must fit in what is left of the
// enclosing element. The indefinite form (0x80) is not SNMP's.
bool LmBerGetLength(Reader& r, size_t* length) {
  if (r.Left() < 1) return false;
  BYTE b = r.data[r.pos++];
  size_t n = 0;
  if (b < 0x80) {
    n = b;
  } else if (b >= 0x81 && b <= 0x84) {
    size_t count = b & 0x7F;
    if (r.Left() < count) return false;
    for (size_t i = 0; i < count; ++i) n = (n << 8) | r.data[r.pos++];
  } else {
    return false;
  }
  if (n > r.Left()) return false;
  *length = n;
  return true;
}

// Tag and length of the next element; *inner views its content and the
// outer reader moves past it.
bool Element(Reader& r, BYTE* tag, Reader* inner) {
  size_t length = 0;
  if (!LmBerGetTag(r, tag) || !LmBerGetLength(r, &length)) return false;
  *inner = Reader{r.data + r.pos, length};
  r.pos += length;
  return true;
}

bool Expect(Reader& r, BYTE want, Reader* inner) {
  BYTE tag = 0;
  return Element(r, &tag, inner) && tag == want;
}

// The 32 bits of a value of an integer type, read as BER writes it: an
// INTEGER in two's complement (-2^31 to 2^31 - 1), an unsigned type (tag)
// from 0 to 2^32 - 1, five bytes from 2^31 up (a zero byte first), in any
// number of bytes that leading sign bytes make longer. Four bytes or fewer
// are taken as they come, so that an unsigned value written without its
// zero byte still reads. No content is no number at all (not 0), and a
// value past its type's range (a negative unsigned one among them) none
// either.
bool IntegerContent(const Reader& c, BYTE tag, LONG* value) {
  if (c.size == 0) return false;
  const bool negative = (c.data[0] & 0x80) != 0;
  const size_t extra = c.size > 4 ? c.size - 4 : 0;
  if (extra != 0) {
    if (negative && IsUnsignedTag(tag)) return false;
    for (size_t i = 0; i < extra; ++i) {
      if (c.data[i] != (negative ? 0xFF : 0x00)) return false;
    }
    // A signed value keeps its sign in its last four bytes.
    if (!IsUnsignedTag(tag) && ((c.data[extra] & 0x80) != 0) != negative) return false;
  }
  DWORD v = negative && extra == 0 ? 0xFFFFFFFFu : 0;
  for (size_t i = extra; i < c.size; ++i) v = (v << 8) | c.data[i];
  *value = static_cast<LONG>(v);
  return true;
}

bool LmBerGetInteger(Reader& r, BYTE want, LONG* value) {
  Reader c{nullptr, 0};
  return Expect(r, want, &c) && IntegerContent(c, want, value);
}

bool OidContent(const Reader& c, DWORD* arcs, size_t max_arcs, size_t* count) {
  *count = 0;
  if (c.size == 0) return true;
  if (max_arcs < 2) return false;
  arcs[0] = c.data[0] / 40;
  arcs[1] = c.data[0] % 40;
  size_t n = 2;
  DWORD arc = 0;
  size_t groups = 0;
  for (size_t i = 1; i < c.size; ++i) {
    BYTE b = c.data[i];
    // Five groups of seven bits hold a 32-bit arc; more would overflow it.
    if (++groups > 5 || (groups == 5 && (arc >> 25) != 0)) return false;
    arc = (arc << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) {
      if (n >= max_arcs) return false;
      arcs[n++] = arc;
      arc = 0;
      groups = 0;
    }
  }
  if ((c.data[c.size - 1] & 0x80) != 0 && c.size > 1) return false;
  *count = n;
  return true;
}

bool LmBerGetOid(Reader& r, DWORD* arcs, size_t max_arcs, size_t* count) {
  Reader c{nullptr, 0};
  return Expect(r, LM_BER_OID, &c) && OidContent(c, arcs, max_arcs, count);
}

bool LmBerGetVarbind(Reader& r, LmSnmpVarbind* vb) {
  Reader seq{nullptr, 0};
  if (!Expect(r, LM_BER_SEQUENCE, &seq) || seq.size == 0) return false;
  size_t arcs = 0;
  if (!LmBerGetOid(seq, vb->arcs, LM_SNMP_MAX_ARCS, &arcs)) return false;
  vb->oid_length = static_cast<WORD>(arcs * 4);
  BYTE tag = 0;
  Reader c{nullptr, 0};
  if (!Element(seq, &tag, &c)) return false;
  vb->value_type = tag;
  if (IsIntegerTag(tag)) {
    LONG v = 0;
    if (!IntegerContent(c, tag, &v)) return false;
    std::memcpy(vb->value, &v, sizeof v);
    vb->value_length = 4;
  } else if (IsBytesTag(tag)) {
    // At most the value area's bytes are taken: a longer text (a device
    // ID past 1024 bytes) is read as far as it fits, not refused.
    const size_t n = c.size > LM_SNMP_MAX_VALUE ? LM_SNMP_MAX_VALUE : c.size;
    if (n > 0) std::memcpy(vb->value, c.data, n);
    vb->value_length = static_cast<WORD>(n);
  } else if (tag == LM_BER_NULL) {
    if (c.size != 0) return false;
    vb->value_length = 0;
  } else if (tag == LM_BER_OID) {
    DWORD value_arcs[LM_SNMP_MAX_ARCS];
    size_t n = 0;
    if (!OidContent(c, value_arcs, LM_SNMP_MAX_ARCS, &n)) return false;
    std::memcpy(vb->value, value_arcs, n * 4);
    vb->value_length = static_cast<WORD>(n * 4);
  } else {
    return false;
  }
  return seq.Left() == 0;
}

bool LmBerGetVarbindList(Reader& r, LmSnmpMessage* m) {
  Reader list{nullptr, 0};
  if (!Expect(r, LM_BER_SEQUENCE, &list)) return false;
  m->varbind_count = 0;
  while (list.Left() > 0) {
    if (m->varbind_count >= LM_SNMP_MAX_VARBINDS) return false;
    if (!LmBerGetVarbind(list, &m->varbinds[m->varbind_count])) return false;
    ++m->varbind_count;
  }
  return true;
}

bool LmBerGetResponsePdu(Reader& pdu, LmSnmpMessage* m) {
  m->pdu_kind = LM_SNMP_RESPONSE;
  return LmBerGetInteger(pdu, LM_BER_INTEGER, &m->request_id) &&
         LmBerGetInteger(pdu, LM_BER_INTEGER, &m->error_status) &&
         LmBerGetInteger(pdu, LM_BER_INTEGER, &m->error_index) && LmBerGetVarbindList(pdu, m);
}

bool LmBerGetTrapPdu(Reader& pdu, LmSnmpMessage* m) {
  m->pdu_kind = LM_SNMP_TRAP;
  size_t arcs = 0;
  if (!LmBerGetOid(pdu, m->enterprise.arcs, LM_SNMP_MAX_ARCS, &arcs)) return false;
  m->enterprise.oid_length = static_cast<WORD>(arcs * 4);
  Reader agent{nullptr, 0};
  if (!Expect(pdu, LM_BER_IPADDRESS, &agent) || agent.size != 4) return false;
  std::memcpy(m->agent_address, agent.data, 4);
  return LmBerGetInteger(pdu, LM_BER_INTEGER, &m->generic_trap) &&
         LmBerGetInteger(pdu, LM_BER_INTEGER, &m->specific_trap) &&
         LmBerGetInteger(pdu, LM_BER_TIMETICKS, &m->time_stamp) && LmBerGetVarbindList(pdu, m);
}

bool LmBerGetPdu(Reader& r, LmSnmpMessage* m) {
  BYTE tag = 0;
  Reader pdu{nullptr, 0};
  if (!Element(r, &tag, &pdu)) return false;
  bool ok = false;
  if (tag == 0xA2) {
    ok = LmBerGetResponsePdu(pdu, m);
  } else if (tag == 0xA4) {
    ok = LmBerGetTrapPdu(pdu, m);
  }
  return ok && pdu.Left() == 0;
}

bool LmBerGetMessage(Reader& r, LmSnmpMessage* m) {
  Reader msg{nullptr, 0};
  if (!Expect(r, LM_BER_SEQUENCE, &msg)) return false;
  if (!LmBerGetInteger(msg, LM_BER_INTEGER, &m->version)) return false;
  Reader community{nullptr, 0};
  if (!Expect(msg, LM_BER_OCTET_STRING, &community) || community.size > LM_SNMP_COMMUNITY_SIZE)
    return false;
  std::memset(m->community, 0, sizeof m->community);
  if (community.size > 0) std::memcpy(m->community, community.data, community.size);
  m->community_length = static_cast<WORD>(community.size);
  return LmBerGetPdu(msg, m) && msg.Left() == 0 && r.Left() == 0;
}

}  // namespace

int LmSnmpEncodeRequest(const LmSnmpMessage* request, BYTE* buffer, size_t capacity,
                        DWORD* length) {
  if (request == nullptr || buffer == nullptr || length == nullptr) return -1;
  Writer w{buffer, capacity};
  LmBerPutMessage(w, *request);
  if (!w.ok) return -1;
  *length = static_cast<DWORD>(w.pos);
  return 0;
}

int LmSnmpDecodeReply(LmSnmpMessage* reply, const BYTE* datagram, size_t length) {
  if (reply == nullptr || (datagram == nullptr && length != 0)) return -1;
  Reader r{datagram, length};
  return LmBerGetMessage(r, reply) ? 0 : -1;
}
