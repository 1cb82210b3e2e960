// Reads and writes through the exports: the status codes, the bytes each
// write may touch, and the settings whose stored form differs from what a
// caller sees.
#include "ddmid.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace setstore_test {
namespace {

// Bytes a call is expected to leave in a buffer.
struct Patch {
  Field field;
  std::vector<BYTE> bytes;
};

// The vector is zeroed and one unit longer than the text, so the last two bytes are the NUL. Eight
// letters give 18 bytes.
Patch TextPatch(WORD location, std::size_t offset, std::u16string_view text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return {{location, offset, bytes.size()}, bytes};
}

// A UTF-16 text in a heap block of exactly `units` units, with no NUL
// unless the text brings one: reading past it is caught.
std::vector<char16_t> ExactText(std::u16string_view text) { return {text.begin(), text.end()}; }

// Prepare gives known bytes and a page on which the dependent writes can succeed. GetRaw and
// SetRaw pass null pointers, odd types and wrong sizes through to the store; the fixture's Get and
// Set serve the plain cases.
class DmaValues : public StoreTest {
 protected:
  // A filled buffer with a portrait page, a class-1 feed and a consistent
  // rotation pair in the first font record.
  void Prepare() {
    buffers_.Fill();
    SetPage(1, 1);
    // The two rotation fields of the record must be equal or a read of 311 fails. They are set
    // after Fill, which would overwrite them.
    buffers_.Poke<LONG>(STORE_DEVMODE, 596, 900);
    buffers_.Poke<LONG>(STORE_DEVMODE, 600, 900);
  }
  // The page is poked straight into the buffer, past the store, so tests can also make pages no
  // class covers, such as orientation 0 or feed 3.
  void SetPage(SHORT orientation, BYTE feed) {
    buffers_.Poke<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmOrientation), orientation);
    buffers_.Poke<BYTE>(STORE_DEVMODE, RowOf(DDMID_PAGES_PER_SHEET)->offset, feed);
  }
  // Each flag decides whether the store gets the address of a local or null. The values read are
  // dropped; only the status comes back.
  WORD GetRaw(WORD id, SettingsBuffer* s, PrinterData* p, bool type, bool size, bool value,
              bool location) {
    WORD t = 0, l = 0;
    LONG n = 0;
    ULONGLONG v = 0;
    return store_.get(id, s, p, type ? &t : nullptr, size ? &n : nullptr, value ? &v : nullptr,
                      location ? &l : nullptr);
  }
  WORD SetRaw(WORD id, SettingsBuffer* s, PrinterData* p, WORD type, LONG size, const void* value) {
    return store_.set(id, s, p, type, size, value);
  }
  SettingsBuffer* S() { return buffers_.settings.get(); }
  PrinterData* P() { return buffers_.printer.get(); }
};

// One row of the status table: prepare changes the buffers first, call runs a single read or
// write, and the buffers must then equal the snapshot taken in between with the after patches
// applied.
struct StatusCase {
  const char* name;
  std::function<void()> prepare;  // after Prepare(), before the snapshot
  std::function<WORD()> call;
  WORD status;
  std::vector<Patch> after;  // what the call leaves different; empty: nothing
};

TEST_F(DmaValues, StatusCodesAndWhatEachCallLeavesInTheBuffers) {
  // 32 letters fill the 64-byte field exactly and leave no room for a NUL, so the write must fail
  // without reading a 33rd unit. The string below has 31 letters and a NUL and is the longest that
  // fits.
  const std::vector<char16_t> fullName =
      ExactText(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef");  // 32 units, no NUL
  const std::vector<char16_t> longest = ExactText(std::u16string(31, u'x') + u'\0');
  const char16_t* eight = u"ABCDEFGH";
  // Texts and font records are written through a pointer to a pointer. The address of noText is
  // itself valid, so this reaches the check of the inner pointer, which a null value argument
  // would not.
  const char16_t* noText = nullptr;
  const LOGFONTW* noFont = nullptr;
  LOGFONTW font{};
  const LOGFONTW* fontPtr = &font;
  const WORD nine = 9, eleven = 11, three = 3, two = 2, value = 1;
  const DWORD dword = 1;
  const BYTE one = 1;

  // The lambdas hold references to the locals above, so those must stay in scope until the loop
  // has run. An empty patch list claims that the call changed nothing, whether or not it
  // succeeded.
  const std::vector<StatusCase> cases = {
      // Reading.
      {"read: null out-type",
       nullptr,
       [&] { return GetRaw(DDMID_ORIENTATION, S(), P(), false, true, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: null out-size",
       nullptr,
       [&] { return GetRaw(DDMID_ORIENTATION, S(), P(), true, false, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: null value buffer",
       nullptr,
       [&] { return GetRaw(DDMID_ORIENTATION, S(), P(), true, true, false, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: null location is not wanted",
       nullptr,
       [&] { return GetRaw(DDMID_ORIENTATION, S(), P(), true, true, true, false); },
       DMA_STATUS_OK,
       {}},
      {"read: no buffers",
       nullptr,
       [&] { return GetRaw(DDMID_ORIENTATION, nullptr, nullptr, true, true, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: DDMID in no range",
       nullptr,
       [&] { return GetRaw(500, S(), P(), true, true, true, true); },
       DMA_STATUS_NO_RANGE,
       {}},
      {"read: DDMID without a row",
       nullptr,
       [&] { return GetRaw(289, S(), P(), true, true, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: PrinterData setting, no PrinterData",
       nullptr,
       [&] { return GetRaw(DDMID_OWNER_NAME, S(), nullptr, true, true, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: extension setting, no SettingsBuffer",
       nullptr,
       [&] { return GetRaw(1795, nullptr, P(), true, true, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: 311 with two different halves",
       [&] { buffers_.Poke<LONG>(STORE_DEVMODE, 600, 901); },
       [&] { return GetRaw(DDMID_STAMP_FONT_ROTATION, S(), P(), true, true, true, true); },
       DMA_STATUS_FAILED,
       {}},
      {"read: 364 is not checked",
       [&] { buffers_.Poke<LONG>(STORE_DEVMODE, 828, 901); },
       [&] { return GetRaw(DDMID_JOB_INFO_FONT_ROTATION, S(), P(), true, true, true, true); },
       DMA_STATUS_OK,
       {}},
      // Writing: arguments, identifiers, buffers.
      {"write: null value",
       nullptr,
       [&] { return SetRaw(DDMID_ORIENTATION, S(), P(), VALTYPE_SHORT, 2, nullptr); },
       DMA_STATUS_FAILED,
       {}},
      {"write: DDMID in no range",
       nullptr,
       [&] { return SetRaw(500, S(), P(), VALTYPE_WORD, 2, &value); },
       DMA_STATUS_NO_RANGE,
       {}},
      {"write: DDMID without a row",
       nullptr,
       [&] { return SetRaw(337, S(), P(), VALTYPE_WORD, 2, &value); },
       DMA_STATUS_FAILED,
       {}},
      {"write: PrinterData setting, no PrinterData",
       nullptr,
       [&] { return SetRaw(5123, S(), nullptr, VALTYPE_WORD, 2, &value); },
       DMA_STATUS_FAILED,
       {}},
      {"write: DEVMODE setting, no SettingsBuffer",
       nullptr,
       [&] { return SetRaw(DDMID_PAGE_ORDER, nullptr, P(), VALTYPE_BYTE, 1, &one); },
       DMA_STATUS_FAILED,
       {}},
      // Writing: types.
      {"write: 16-bit setting as DWORD",
       nullptr,
       [&] { return SetRaw(DDMID_ORIENTATION, S(), P(), VALTYPE_DWORD, 4, &dword); },
       DMA_STATUS_BAD_TYPE,
       {}},
      {"write: type 0, no presentation type",
       nullptr,
       [&] { return SetRaw(DDMID_ORIENTATION, S(), P(), 0, 2, &value); },
       DMA_STATUS_FAILED,
       {}},
      {"write: type 0, with a presentation type",
       nullptr,
       [&] { return SetRaw(DDMID_PAGE_ORDER, S(), P(), 0, 1, &one); },
       DMA_STATUS_BAD_TYPE,
       {}},
      {"write: float type",
       nullptr,
       [&] { return SetRaw(DDMID_FIELDS, S(), P(), VALTYPE_FLOAT, 4, &dword); },
       DMA_STATUS_BAD_TYPE,
       {}},
      {"write: text type on a number",
       nullptr,
       [&] { return SetRaw(DDMID_ORIENTATION, S(), P(), VALTYPE_STRING, 18, &eight); },
       DMA_STATUS_BAD_TYPE,
       {}},
      {"write: number type on a text",
       nullptr,
       [&] { return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_WORD, 2, &value); },
       DMA_STATUS_BAD_TYPE,
       {}},
      {"write: font type on a text",
       nullptr,
       [&] { return SetRaw(DDMID_STAMP_FACE_NAME, S(), P(), VALTYPE_LOGFONT, 92, &fontPtr); },
       DMA_STATUS_BAD_TYPE,
       {}},
      // Writing: sizes.
      {"write: byte setting as BYTE of size 2",
       nullptr,
       [&] { return SetRaw(DDMID_PAGE_ORDER, S(), P(), VALTYPE_BYTE, 2, &value); },
       DMA_STATUS_BAD_SIZE,
       {}},
      {"write: byte setting as WORD of size 1",
       nullptr,
       [&] { return SetRaw(DDMID_PAGE_ORDER, S(), P(), VALTYPE_WORD, 1, &one); },
       DMA_STATUS_BAD_SIZE,
       {}},
      {"write: negative size",
       nullptr,
       [&] { return SetRaw(DDMID_FIELDS, S(), P(), VALTYPE_DWORD, -4, &dword); },
       DMA_STATUS_BAD_SIZE,
       {}},
      {"write: presented flag keeps its size",
       nullptr,
       [&] { return SetRaw(DDMID_INVERTED_FLAG, S(), P(), VALTYPE_DWORD, 2, &dword); },
       DMA_STATUS_BAD_SIZE,
       {}},
      {"write: plain flag takes any size",
       [&] { buffers_.Poke<BYTE>(STORE_DEVMODE, 288, 0xF0); },
       [&] { return SetRaw(DDMID_ZOOM_ON, S(), P(), VALTYPE_BOOL, 1, &one); },
       DMA_STATUS_OK,
       {{{STORE_DEVMODE, 288, 1}, {0xF1}}}},
      // Writing: texts and font records.
      {"write: text pointer null",
       nullptr,
       [&] { return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, 2, &noText); },
       DMA_STATUS_FAILED,
       {}},
      {"write: text size above the field",
       nullptr,
       [&] { return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, 66, &eight); },
       DMA_STATUS_TOO_LONG,
       {}},
      {"write: text of max/2 units without NUL",
       nullptr,
       [&] {
         const char16_t* t = fullName.data();
         return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, 64, &t);
       },
       DMA_STATUS_TOO_LONG,
       {}},
      {"write: text longer than the given size",
       nullptr,
       [&] { return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, 16, &eight); },
       DMA_STATUS_TOO_LONG,
       {}},
      {"write: text size 0",
       nullptr,
       [&] { return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, 0, &eight); },
       DMA_STATUS_TOO_LONG,
       {}},
      {"write: text size negative",
       nullptr,
       [&] { return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, -2, &eight); },
       DMA_STATUS_TOO_LONG,
       {}},
      {"write: text of max/2 - 1 units fits",
       nullptr,
       [&] {
         const char16_t* t = longest.data();
         return SetRaw(DDMID_DEVICE_NAME, S(), P(), VALTYPE_STRING, 64, &t);
       },
       DMA_STATUS_OK,
       {TextPatch(STORE_DEVMODE, 0, std::u16string(31, u'x'))}},
      {"write: text with its NUL inside the given size",
       nullptr,
       [&] { return SetRaw(DDMID_OWNER_NAME, S(), P(), VALTYPE_STRING, 18, &eight); },
       DMA_STATUS_OK,
       {TextPatch(STORE_PRINTER, 18, u"ABCDEFGH")}},
      {"write: font record pointer null",
       nullptr,
       [&] { return SetRaw(DDMID_STAMP_FONT, S(), P(), VALTYPE_LOGFONT, 92, &noFont); },
       DMA_STATUS_FAILED,
       {}},
      {"write: font record size above 92",
       nullptr,
       [&] { return SetRaw(DDMID_STAMP_FONT, S(), P(), VALTYPE_LOGFONT, 93, &fontPtr); },
       DMA_STATUS_TOO_LONG,
       {}},
      // Writing: dependent settings fail after the primary write.
      {"write: 267 = 9 has no binding code",
       nullptr,
       [&] { return SetRaw(DDMID_BINDING_EDGE, S(), P(), VALTYPE_WORD, 2, &nine); },
       DMA_STATUS_FAILED,
       {{{STORE_DEVMODE, 308, 1}, {9}}}},
      {"write: 320 on a page of orientation 0",
       [&] { SetPage(0, 2); },
       [&] { return SetRaw(DDMID_STAPLE, S(), P(), VALTYPE_WORD, 2, &three); },
       DMA_STATUS_FAILED,
       {{{STORE_DEVMODE, 680, 1}, {3}}}},
      {"write: 320 with a value in no row",
       nullptr,
       [&] { return SetRaw(DDMID_STAPLE, S(), P(), VALTYPE_WORD, 2, &eleven); },
       DMA_STATUS_FAILED,
       {{{STORE_DEVMODE, 680, 1}, {11}}}},
      {"write: 341 with feed 3, in no class",
       [&] { SetPage(1, 3); },
       [&] { return SetRaw(DDMID_PUNCH, S(), P(), VALTYPE_WORD, 2, &two); },
       DMA_STATUS_FAILED,
       {{{STORE_DEVMODE, 790, 1}, {2}}}},
  };

  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    if (c.prepare) c.prepare();
    // Taken after prepare, so the pokes of the case count as the starting state and only changes
    // made by the call are compared.
    std::vector<BYTE> expected = buffers_.Snapshot();
    // Patches name the bytes as they must stand after the call.
    for (const Patch& p : c.after) {
      std::memcpy(expected.data() + SnapshotIndex(p.field.location, p.field.offset), p.bytes.data(),
                  p.bytes.size());
    }
    // A dependent write that fails still leaves its primary byte: 267 = 9 returns
    // DMA_STATUS_FAILED with 9 at offset 308. Callers cannot take a failed status to mean
    // unchanged buffers.
    EXPECT_EQ(c.call(), c.status);
    EXPECT_TRUE(buffers_.Snapshot() == expected) << "buffers hold other bytes than expected";
  }
}

// Each row is written with a value that differs from the filled buffer in
// every stored byte, through the one buffer of its location, and read back.
TEST_F(DmaValues, EveryRowWritesOnlyItsOwnBytesAndReadsThemBack) {
  std::vector<BYTE> bytes;  // texts and records written through a pointer
  // The test walks the store's own table, so a new row is covered without a change here unless its
  // stored form differs from its value; then it needs a branch below.
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) {
      SCOPED_TRACE(row.id);
      Prepare();
      // Only the buffer of the setting's location is passed.
      SettingsBuffer* s = range.location == STORE_PRINTER ? nullptr : S();
      // The other pointer is null, so a row that needs the wrong buffer fails instead of writing
      // into it unnoticed.
      PrinterData* p = range.location == STORE_PRINTER ? P() : nullptr;
      // Points into the live buffer, so the complements below must be taken before the write;
      // afterwards it would show the new bytes.
      BYTE* at = buffers_.Base(range.location) + row.offset;
      std::vector<BYTE> expected = buffers_.Snapshot();
      auto expect = [&](std::size_t offset, const void* data, std::size_t n) {
        std::memcpy(expected.data() + SnapshotIndex(range.location, offset), data, n);
      };

      DWORD mask = 0;
      // Flags are told by their mask and tested first, since several can share one DWORD and the
      // whole word has to be worked out, not just a value.
      const bool flag = sst_GetBitMask(row.id, &mask);
      const WORD outType = row.presentationType ? row.presentationType : row.storageType;
      ULONGLONG written = 0;
      ULONGLONG readBack = 0;
      WORD status = 0;
      if (flag) {
        // Turn the flag to its other state; 1284 reads 1 when its bit is clear.
        const DWORD word = buffers_.Peek<DWORD>(range.location, row.offset);
        // This is the new state of the bit, while written is the value that produces it. With a
        // clear bit, on is true: a plain flag gets 1, and 1284 gets 0.
        const bool on = (word & mask) == 0;
        written = row.id == 1284 ? !on : on;
        status = store_.set(row.id, s, p, VALTYPE_BOOL, 4, &written);
        const DWORD now = on ? word | mask : word & ~mask;
        expect(row.offset, &now, 4);
        readBack = written;
      } else if (row.storageType == VALTYPE_STRING) {
        // The longest text with its NUL. An odd field loses its last byte: 49 bytes give 24 units,
        // so 23 letters and a NUL in 48 bytes, and the 49th must keep its value.
        const std::size_t units = row.maxSize / 2 - 1;
        bytes.assign((units + 1) * 2, 0);
        for (std::size_t i = 0; i < units; ++i) bytes[2 * i] = static_cast<BYTE>('a' + i % 26);
        const BYTE* text = bytes.data();
        status = store_.set(row.id, s, p, VALTYPE_STRING, static_cast<LONG>(bytes.size()), &text);
        expect(row.offset, bytes.data(), bytes.size());
        // A read gives the place of a text in its buffer, not its characters; the characters are
        // checked by the snapshot.
        readBack = row.offset;
      } else if (row.storageType == VALTYPE_LOGFONT) {
        bytes.resize(sizeof(LOGFONTW));
        // The complement differs from the old value in every bit, so a byte the store skips cannot
        // match by chance.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(~at[i]);
        const BYTE* record = bytes.data();
        status = store_.set(row.id, s, p, VALTYPE_LOGFONT, sizeof(LOGFONTW), &record);
        expect(row.offset, bytes.data(), bytes.size());
        readBack = row.offset;
      } else if (row.id == 14) {
        written = 0x012C0258;  // 300 and 600
        status = store_.set(row.id, s, p, VALTYPE_DWORD, 4, &written);
        // The halves land in two separate DEVMODE fields with others between them, so two patches
        // are needed and the bytes in between must stay.
        const WORD pq = 300, y = 600;
        expect(offsetof(DEVMODEW, dmPrintQuality), &pq, 2);
        expect(offsetof(DEVMODEW, dmYResolution), &y, 2);
        readBack = written;
      } else if (row.id >= 392 && row.id <= 403) {
        // The byte goes in place; the value's other bytes are ignored.
        const unsigned shift = 8 * ((row.id - 392) % 3);
        // Identifiers run in groups of three over one DWORD: 392 has shift 0, 393 shift 8, 394
        // shift 16, and 395 starts again at 0. The rows of a group share an offset, so the byte
        // lies shift / 8 further on.
        const BYTE b = static_cast<BYTE>(~at[shift / 8]);
        // Sets the bytes that must be ignored to 0xFF. For 393 and b = 0x12 the value is
        // 0xFFFF12FF, and the read must give 0x1200.
        written = (0xFFFFFFFFull & ~(0xFFull << shift)) | ULONGLONG{b} << shift;
        status = store_.set(row.id, s, p, VALTYPE_DWORD, 4, &written);
        expect(row.offset + shift / 8, &b, 1);
        readBack = ULONGLONG{b} << shift;
      } else {
        DWORD size = 0;
        sst_GetTypeSize(row.id, row.storageType, &size);
        // Builds the value byte by byte from the lowest up, the order in which they lie in memory,
        // so byte i of the value replaces byte i of the setting.
        for (DWORD i = 0; i < size; ++i) written |= ULONGLONG{static_cast<BYTE>(~at[i])} << (8 * i);
        if (row.id == DDMID_BINDING_EDGE) written = 5;  // values the dependent writes can map
        if (row.id == 320) written = 3;
        if (row.id == 341) written = 2;
        status = store_.set(row.id, s, p, row.storageType, static_cast<LONG>(size), &written);
        expect(row.offset, &written, size);
        if (row.id == 311 || row.id == 364) expect(row.offset + 4, &written, size);
        readBack = written;
        // Dependents on a portrait page with feed 1: 267 = 5 -> 325 = 1,
        // 320 = 3 -> 326 = 257, 341 = 2 -> 344 = 257.
        const BYTE binding = 1;
        // Row 1 of the finishing table holds staple 3 and punch 2 and stays row 1 on an aligned
        // page, so both give 0x101, which is 257.
        const WORD code = 257;
        if (row.id == DDMID_BINDING_EDGE) expect(686, &binding, 1);
        if (row.id == 320) expect(688, &code, 2);
        if (row.id == 341) expect(794, &code, 2);
      }
      ASSERT_EQ(status, DMA_STATUS_OK);
      ASSERT_TRUE(buffers_.Snapshot() == expected) << "the write changed other bytes than its own";

      Read r;
      r.status = store_.get(row.id, s, p, &r.type, &r.size, &r.value, &r.location);
      ASSERT_EQ(r.status, DMA_STATUS_OK);
      EXPECT_EQ(r.type, outType);
      EXPECT_EQ(r.location, range.location);
      DWORD outSize = 0;
      sst_GetTypeSize(row.id, outType, &outSize);
      // A text reports its length with the NUL: 49 / 2 * 2 is 48, the bytes written above. Other
      // settings report the size of the type handed out, which can be wider than the one stored.
      const LONG size = row.storageType == VALTYPE_STRING ? static_cast<LONG>(row.maxSize / 2 * 2)
                        : row.storageType == VALTYPE_LOGFONT ? 92
                                                             : static_cast<LONG>(outSize);
      EXPECT_EQ(r.size, size);
      EXPECT_EQ(r.value, readBack);
    }
  }
}

TEST_F(DmaValues, ResolutionPairJoinsPrintQualityAndYResolution) {
  struct Case {
    SHORT printQuality;
    SHORT yResolution;
    DWORD pair;
  };
  // clang-format off
  const Case cases[] = {
      {600, 600, 39322200},             // 600 * 65536 + 600
      {300, 600, 300 * 65536 + 600},
      {-4, 600, 0xFFFC0258},            // a negative quality keeps its sign in the high half
      {0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    Prepare();
    buffers_.Poke<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmPrintQuality), c.printQuality);
    buffers_.Poke<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmYResolution), c.yResolution);
    Read r = Get(DDMID_RESOLUTION_PAIR);
    ASSERT_EQ(r.status, DMA_STATUS_OK);
    EXPECT_EQ(r.type, VALTYPE_DWORD);
    // -4 is 0xFFFC in 16 bits, so with 600 (0x0258) the pair is 0xFFFC0258. The 64-bit result is
    // compared whole, so the sign must not spread above bit 31.
    EXPECT_EQ(r.value, c.pair);

    // Fills the buffers again; otherwise the fields would still hold the values poked for the read
    // and a write that did nothing would pass.
    Prepare();
    // dmColor lies between the two fields; a write of four bytes in one go at dmPrintQuality would
    // change it.
    const SHORT color = buffers_.Peek<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmColor));
    ASSERT_EQ(Set<DWORD>(14, VALTYPE_DWORD, c.pair), DMA_STATUS_OK);
    EXPECT_EQ(buffers_.Peek<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmPrintQuality)),
              c.printQuality);
    EXPECT_EQ(buffers_.Peek<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmYResolution)),
              c.yResolution);
    EXPECT_EQ(buffers_.Peek<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmColor)), color);
  }
}

TEST_F(DmaValues, PackedBytesAreHandedOutInPlace) {
  Prepare();
  // In memory the bytes are 11 22 33 AA. 392, 393 and 394 cover the first three, and AA belongs to
  // none of them, so it must survive their writes.
  buffers_.Poke<DWORD>(STORE_DEVMODE, 356, 0xAA332211);
  EXPECT_EQ(Get(DDMID_FIRST_PACKED_BYTE).value, 0x11u);
  EXPECT_EQ(Get(393).value, 0x2200u);
  EXPECT_EQ(Get(394).value, 0x330000u);

  ASSERT_EQ(Set<DWORD>(393, VALTYPE_DWORD, 0x1200), DMA_STATUS_OK);
  EXPECT_EQ(Get(393).value, 0x1200u);
  EXPECT_EQ(buffers_.Peek<DWORD>(STORE_DEVMODE, 356), 0xAA331211u);
  // Only the byte in place counts: a byte given low is not moved up.
  ASSERT_EQ(Set<DWORD>(394, VALTYPE_DWORD, 0x000000FF), DMA_STATUS_OK);
  // Bits 16 to 23 of 0xFF are 0, so byte 0x33 becomes 0, and the 0xFF in the low byte does not
  // reach 392's 0x11.
  EXPECT_EQ(buffers_.Peek<DWORD>(STORE_DEVMODE, 356), 0xAA001211u);
  // 401 is nine after 392, so its byte is the lowest of its DWORD again and the 0xFFFFFF above it
  // is dropped.
  ASSERT_EQ(Set<DWORD>(401, VALTYPE_DWORD, 0xFFFFFF07), DMA_STATUS_OK);
  EXPECT_EQ(Get(401).value, 0x07u);
}

TEST_F(DmaValues, FlagsFollowTheFirstByteOfTheValue) {
  struct Case {
    const char* name;
    WORD id;
    WORD type;
    std::vector<BYTE> value;
    bool bitSet;
  };
  // 1281 takes a whole byte, so 0x80 sets it, while 1284 looks at bit 0 alone, so 2 counts as 0
  // and sets its inverted bit. 1322 is given 256 as a word, whose first byte is 0, and clears.
  const Case cases[] = {
      {"1 sets", 1281, VALTYPE_BOOL, {1, 0, 0, 0}, true},
      {"any non-zero first byte sets", 1281, VALTYPE_BOOL, {0x80, 0, 0, 0}, true},
      {"first byte 0 clears despite higher bytes", 1281, VALTYPE_BOOL, {0, 1, 1, 1}, false},
      {"1284: 1 clears its bit", 1284, VALTYPE_DWORD, {1, 0, 0, 0}, false},
      {"1284: 0 sets its bit", 1284, VALTYPE_DWORD, {0, 0, 0, 0}, true},
      {"1284: only bit 0 counts", 1284, VALTYPE_DWORD, {2, 0, 0, 0}, true},
      {"flag shown as a byte", 1296, VALTYPE_BYTE, {1}, true},
      {"flag shown as a word", 1322, VALTYPE_WORD, {0, 1}, false},
      {"PrinterData flag", 4640, VALTYPE_BOOL, {1, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With both start words each flag is set or cleared from either state, and the bits beside it
    // are seen to keep both 0 and 1.
    for (DWORD start : {0x00000000u, 0xFFFFFFFFu}) {
      Prepare();
      const ValueEntry* row = RowOf(c.id);
      const WORD location = LocationOf(c.id);
      buffers_.Poke<DWORD>(location, row->offset, start);
      DWORD mask = 0;
      ASSERT_TRUE(sst_GetBitMask(c.id, &mask));
      ASSERT_EQ(
          store_.set(c.id, S(), P(), c.type, static_cast<LONG>(c.value.size()), c.value.data()),
          DMA_STATUS_OK);
      const DWORD word = buffers_.Peek<DWORD>(location, row->offset);
      EXPECT_EQ(word & ~mask, start & ~mask) << "other flags of the word moved";
      EXPECT_EQ((word & mask) != 0, c.bitSet);
      EXPECT_EQ(Get(c.id).value, c.id == 1284 ? !c.bitSet : c.bitSet);
    }
  }
}

TEST_F(DmaValues, NarrowValuesAreWidenedToTheirOutTypeInTheCallersBuffer) {
  struct Case {
    WORD id;
    WORD type;
    LONG size;
    std::vector<BYTE> buffer;  // the caller's 8 bytes after the read
  };
  Prepare();
  buffers_.Poke<BYTE>(STORE_DEVMODE, 300, 0xAB);                  // 264, byte shown as word
  // This sets bit 15 and clears the other flags of the word; the read must move the bit down to
  // give 1, not 0x8000.
  buffers_.Poke<DWORD>(STORE_DEVMODE, 288, 1u << (1296 - 1281));  // flag shown as a byte
  buffers_.Poke<BYTE>(STORE_EXTENSION, 3804, 0x01);               // 1889, byte shown as boolean
  buffers_.Poke<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmScale), -2);  // 11, signed 16-bit
  // The 0xEE bytes show how far a read writes. 1296 reports size 1 and yet four bytes change, so a
  // caller's buffer for a flag needs four bytes whatever size comes back. 11 stays at two bytes:
  // -2 is FE FF and is not sign-extended.
  const Case cases[] = {
      {264, VALTYPE_WORD, 2, {0xAB, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {1296, VALTYPE_BYTE, 1, {1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}},
      {1889, VALTYPE_BOOL, 4, {1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}},
      {11, VALTYPE_SHORT, 2, {0xFE, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<BYTE> buffer(8, 0xEE);
    WORD type = 0, location = 9;
    LONG size = 0;
    ASSERT_EQ(store_.get(c.id, S(), P(), &type, &size, buffer.data(), &location), DMA_STATUS_OK);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(buffer, c.buffer);
  }
  // A 16-bit write to a byte setting stores its low byte.
  ASSERT_EQ(Set<WORD>(264, VALTYPE_WORD, 0x1234), DMA_STATUS_OK);
  EXPECT_EQ(buffers_.Peek<BYTE>(STORE_DEVMODE, 300), 0x34);
  // The neighbour must still hold the pattern of Fill, which this formula repeats: 0x11 + 301 * 7
  // is 2124, low byte 0x4C. A change to the pattern has to be made here too.
  EXPECT_EQ(buffers_.Peek<BYTE>(STORE_DEVMODE, 301), static_cast<BYTE>(0x11 + 301 * 7));
}

TEST_F(DmaValues, RotationIsStoredInBothFieldsOfItsFontRecord) {
  // The offset is that of lfEscapement, 8 bytes into a record at 588 or 816; lfOrientation follows
  // 4 bytes later.
  for (auto [id, escapement] : {std::pair<WORD, std::size_t>{311, 596}, {364, 824}}) {
    SCOPED_TRACE(id);
    Prepare();
    ASSERT_EQ(Set<LONG>(id, VALTYPE_FONTLONG, -450), DMA_STATUS_OK);
    EXPECT_EQ(buffers_.Peek<LONG>(STORE_DEVMODE, escapement), -450);
    EXPECT_EQ(buffers_.Peek<LONG>(STORE_DEVMODE, escapement + 4), -450);
    Read r = Get(id);
    EXPECT_EQ(r.status, DMA_STATUS_OK);
    EXPECT_EQ(static_cast<LONG>(r.value), -450);
  }
  // Writing the first font's rotation makes a mismatched pair readable again.
  Prepare();
  buffers_.Poke<LONG>(STORE_DEVMODE, 600, 1);
  EXPECT_EQ(Get(DDMID_STAMP_FONT_ROTATION).status, DMA_STATUS_FAILED);
  ASSERT_EQ(Set<LONG>(311, VALTYPE_FONTLONG, 0), DMA_STATUS_OK);
  EXPECT_EQ(Get(DDMID_STAMP_FONT_ROTATION).status, DMA_STATUS_OK);
}

TEST_F(DmaValues, TextsAndFontRecordsAreHandedOutByOffset) {
  struct Case {
    WORD id;
    std::u16string text;  // stored with its NUL; empty with none: the field is filled
    WORD location;
    ULONGLONG offset;
    LONG size;
  };
  // Sizes count the NUL and are in bytes: "A4" is 3 units, so 6, and an empty text still gives 2.
  const Case cases[] = {
      {19, u"A4", STORE_DEVMODE, 102, 6},
      {329, u"odd offset", STORE_DEVMODE, 693, 22},
      {1795, u"", STORE_EXTENSION, 4, 2},
      {5121, u"Printer", STORE_PRINTER, 18, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Prepare();
    std::u16string text = c.text;
    const char16_t* p = text.c_str();
    ASSERT_EQ(SetText(c.id, p, static_cast<LONG>((text.size() + 1) * 2)), DMA_STATUS_OK);
    Read r = Get(c.id);
    ASSERT_EQ(r.status, DMA_STATUS_OK);
    EXPECT_EQ(r.type, VALTYPE_STRING);
    EXPECT_EQ(r.location, c.location);
    EXPECT_EQ(r.value, c.offset);
    EXPECT_EQ(r.size, c.size);
    // Compared as bytes because offset 693 is odd and a char16_t pointer there would be
    // misaligned.
    EXPECT_EQ(std::memcmp(buffers_.Base(c.location) + r.value, text.c_str(), r.size), 0);
  }
  Prepare();
  Read font = Get(DDMID_STAMP_FONT);
  EXPECT_EQ(font.status, DMA_STATUS_OK);
  EXPECT_EQ(font.type, VALTYPE_LOGFONT);
  EXPECT_EQ(font.value, 588u);
  EXPECT_EQ(font.location, STORE_DEVMODE);
  EXPECT_EQ(font.size, 92);
}

TEST_F(DmaValues, AStoredTextWithoutNulMeasuresNoFurtherThanItsField) {
  Prepare();
  // 329 ends at byte 741: its 49 bytes hold 24 units and a half.
  std::memset(buffers_.Base(STORE_DEVMODE) + 693, 'x', 49);
  Read r = Get(DDMID_ONCE_STRING);
  ASSERT_EQ(r.status, DMA_STATUS_OK);
  // 24 whole units are 48 bytes, and 2 more are counted for a NUL that the field does not hold.
  // The 50 is thus a text length with its NUL, not a number of bytes that lie in the field.
  EXPECT_EQ(r.size, 24 * 2 + 2);
}

TEST_F(DmaValues, ASlotReadBackIsWrittenBackUnchanged) {
  Prepare();
  const char16_t* name = u"Vorn office";
  ASSERT_EQ(SetText(DDMID_ONCE_STRING, name, 24),
            DMA_STATUS_OK);  // an odd offset: the text is not aligned
  const std::vector<BYTE> before = buffers_.Snapshot();
  for (WORD id : {WORD{329}, WORD{304}}) {
    Read r = Get(id);
    ASSERT_EQ(r.status, DMA_STATUS_OK);
    // The source of this write is the very field it goes to, so the store must cope with source
    // and target being the same bytes. Type and size go back as the read gave them.
    const BYTE* address = buffers_.Base(r.location) + r.value;
    EXPECT_EQ(store_.set(id, S(), P(), r.type, r.size, &address), DMA_STATUS_OK) << id;
  }
  EXPECT_TRUE(buffers_.Snapshot() == before);
}

TEST_F(DmaValues, FontRecordIsCopiedWhole) {
  Prepare();
  LOGFONTW font{};
  font.lfHeight = -24;
  font.lfWeight = 700;
  std::memcpy(font.lfFaceName, u"Serif", 12);
  const LOGFONTW* p = &font;
  ASSERT_EQ(store_.set(357, S(), P(), VALTYPE_LOGFONT, sizeof font, &p), DMA_STATUS_OK);
  EXPECT_EQ(std::memcmp(buffers_.Base(STORE_DEVMODE) + 816, &font, sizeof font), 0);
  // 359 and 360 name single members of the record just written, so this shows that they lie inside
  // it and that the height keeps its sign.
  EXPECT_EQ(static_cast<LONG>(Get(359).value), -24);
  EXPECT_EQ(Get(360).value, 700u);
}

TEST_F(DmaValues, ABareDevmodeServesTheSettingsThatLiveInIt) {
  // Callers holding only a DEVMODE with its private part pass it alone.
  auto devmode = std::make_unique<BYTE[]>(SETTINGS_DEVMODE_SIZE);
  std::memset(devmode.get(), 0, SETTINGS_DEVMODE_SIZE);
  // The block holds only the DEVMODE part of a SettingsBuffer, so the cast works only as long as
  // the store stays within the first SETTINGS_DEVMODE_SIZE bytes for these settings.
  auto* settings = reinterpret_cast<SettingsBuffer*>(devmode.get());
  const WORD orientation = 2, staple = 3;
  ASSERT_EQ(store_.set(7, settings, nullptr, VALTYPE_SHORT, 2, &orientation), DMA_STATUS_OK);
  // The feed has to be in place before the staple is written: left at the zero of the cleared
  // block it falls in no class, and the write of 320 would fail.
  devmode[RowOf(DDMID_PAGES_PER_SHEET)->offset] = 2;
  ASSERT_EQ(store_.set(320, settings, nullptr, VALTYPE_WORD, 2, &staple), DMA_STATUS_OK);
  WORD type = 0, location = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  ASSERT_EQ(store_.get(326, settings, nullptr, &type, &size, &value, &location), DMA_STATUS_OK);
  EXPECT_EQ(value, 257u);  // landscape with a class-2 feed: aligned
  // Only the status is checked: 1376 must be readable without anything behind the DEVMODE part.
  ASSERT_EQ(store_.get(1376, settings, nullptr, &type, &size, &value, &location), DMA_STATUS_OK);
}

}  // namespace
}  // namespace setstore_test
