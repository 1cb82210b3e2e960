// Job information: items, their limits, filling from the spooler and the
// printer values, and the record handed to the rendering plug-in.
#include "jobinfo.h"

#include "userkeys.h"

#include "ps_fixture.h"

#include <cstring>
#include <vector>

namespace pstest {
namespace {

using JobInfoTest = PsCoreTest;

// Checks the job record from both ends: JobInfo objects are filled, turned into bytes and read
// back by another JobInfo. Record produces the bytes and Get32 picks fields out of them, so the
// layout and round-trip tests share one path through GetSerializedSize and Serialize. The later
// tests fill a JobInfo from an installed printer, a spooled job and PrinterDataValue settings, and
// look at single items instead of bytes. They store the printer's values first, because the fill
// methods read them when called.
DWORD Get32(const std::vector<BYTE>& b, size_t at) {
  DWORD v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Sizes the buffer with GetSerializedSize and requires Serialize to report exactly that many
// bytes, so the two must change together. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::vector<BYTE> Record(const JobInfo& info) {
  std::vector<BYTE> out(info.GetSerializedSize());
  EXPECT_EQ(info.Serialize(out.data(), static_cast<DWORD>(out.size())), out.size());
  return out;
}

// The sizes add up as a 16-byte header plus a body of 618 bytes, 634 in total. Each item carries a
// 12-byte head of id, type and size, so three items leave 618 - 36 = 582 bytes of data. A changed
// default text or structure size shows up here first.
TEST_F(JobInfoTest, RenderingDefaultsSerialiseToThreeItems) {
  JobInfo info;
  info.InitDefaults(false);
  EXPECT_EQ(JobInfo::GetDefaultSize(), 2844u);
  const std::vector<BYTE> record = Record(info);
  ASSERT_EQ(record.size(), 634u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), 4), "IJvQ");
  EXPECT_EQ(Get32(record, 4), 1u);
  EXPECT_EQ(Get32(record, 8), 3u);
  EXPECT_EQ(Get32(record, 12), 618u);
  // Item 3 first: id, type, size 23 (11 characters and one terminator byte).
  EXPECT_EQ(Get32(record, 16), 3u);
  EXPECT_EQ(Get32(record, 20), static_cast<DWORD>(JOBINFO_TEXT));
  EXPECT_EQ(Get32(record, 24), 23u);

  // One byte less than the 634 needed: Serialize reports 0 for it, as it does for a null buffer of
  // ample stated size.
  BYTE short_out[633];
  EXPECT_EQ(info.Serialize(short_out, sizeof(short_out)), 0u);
  EXPECT_EQ(info.Serialize(nullptr, 4096), 0u);
}

// Wide items are cut to their limit, while narrow ones are taken whole or left alone. Sizes count
// one terminator byte for either kind: 127 wide characters give 127 * 2 + 1 = 255, and the 10
// characters of "Front desk" give 11.
TEST_F(JobInfoTest, TextItemsKeepTheirLimits) {
  JobInfo info;
  ASSERT_TRUE(info.SetItemText(JOBINFO_DOCUMENT, std::u16string(300, u'd').c_str()));
  EXPECT_EQ(std::u16string(info.GetItemWideString(JOBINFO_DOCUMENT)), std::u16string(260, u'd'));
  ASSERT_TRUE(info.SetItemText(JOBINFO_USER, std::u16string(200, u'u').c_str()));
  EXPECT_EQ(std::u16string(info.GetItemWideString(JOBINFO_USER)), std::u16string(127, u'u'));
  EXPECT_EQ(info.GetItemSize(JOBINFO_USER), 255u);

  // An ANSI item that would not fit keeps its old content, unmarked.
  EXPECT_TRUE(info.SetItemText(JOBINFO_PRINTER, std::u16string(40, u'p').c_str()));
  EXPECT_FALSE(info.IsItemSet(JOBINFO_PRINTER));
  EXPECT_STREQ(info.GetItemString(JOBINFO_PRINTER), "");
  EXPECT_TRUE(info.SetItemText(JOBINFO_PRINTER, u"Front desk"));
  EXPECT_STREQ(info.GetItemString(JOBINFO_PRINTER), "Front desk");
  EXPECT_EQ(info.GetItemSize(JOBINFO_PRINTER), 11u);

  // A setter of the wrong kind is refused: text for a word item, then a word for an item that is
  // written as a DWORD elsewhere.
  EXPECT_FALSE(info.SetItemText(JOBINFO_PAGES_PER_SHEET, u"2"));
  EXPECT_FALSE(info.SetItemWord(JOBINFO_JOB_ID, 2));
  EXPECT_TRUE(info.SetItemWord(JOBINFO_PAGES_PER_SHEET, 4));
  EXPECT_EQ(info.GetItemWord(JOBINFO_PAGES_PER_SHEET), 4);
  // SetItemAnsi reports an overlong text as a failure, unlike SetItemText above, which returns
  // true and leaves the item unset. The limit counts the terminator, so 63 characters fit and 64
  // do not.
  EXPECT_FALSE(info.SetItemAnsi(JOBINFO_JOAU, std::string(64, 'j').c_str()));
  EXPECT_TRUE(info.SetItemAnsi(JOBINFO_JOAU, std::string(63, 'j').c_str()));
  // The literal holds just two bytes, so the size of 33 has to be refused before anything is
  // copied.
  EXPECT_FALSE(info.SetItemBytes(JOBINFO_HOST, "x", 33));
  // Ids 0 and 20 lie just outside the accepted range and must be turned away before they are used
  // to find an item.
  EXPECT_FALSE(info.SetItemText(0, u"x"));
  EXPECT_FALSE(info.SetItemText(20, u"x"));
}

TEST_F(JobInfoTest, RecordRoundTripsIntoAReceiver) {
  JobInfo sender;
  sender.SetItemDWord(JOBINFO_JOB_ID, 17);
  sender.SetItemText(JOBINFO_DOCUMENT, u"Plan \u65E5\u672C");
  sender.SetItemText(JOBINFO_HOST, u"WS-12");
  sender.SetItemWord(JOBINFO_PAGES_PER_SHEET, 2);
  sender.SetItemAnsi(JOBINFO_JOAU, "@JOAU=@alice");
  const std::vector<BYTE> record = Record(sender);

  // The receiver starts with a longer document name, ten characters against seven, so that a copy
  // without a fresh terminator would leave visible remains.
  JobInfo receiver;
  receiver.InitDefaults(false);
  receiver.SetItemText(JOBINFO_DOCUMENT, u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341");
  ASSERT_TRUE(receiver.Deserialize(record.data(), static_cast<DWORD>(record.size())));
  EXPECT_EQ(receiver.GetItemDWord(JOBINFO_JOB_ID), 17u);
  // The shorter text does not run on into what the longer one left.
  EXPECT_EQ(std::u16string(receiver.GetItemWideString(JOBINFO_DOCUMENT)), u"Plan \u65E5\u672C");
  EXPECT_EQ(std::u16string(receiver.GetItemWideString(JOBINFO_HOST)), u"WS-12");
  EXPECT_EQ(receiver.GetItemWord(JOBINFO_PAGES_PER_SHEET), 2);
  EXPECT_STREQ(receiver.GetItemString(JOBINFO_JOAU), "@JOAU=@alice");
  // Comparing whole records also covers which items are marked as set, since an extra or missing
  // item would change the count and the length.
  EXPECT_EQ(Record(receiver), record);

  // The copying constructor takes the whole image.
  JobInfo copy(sender.image(), sender.image_size());
  EXPECT_EQ(Record(copy), record);
}

// A bad header makes Deserialize fail and leaves the receiver as it was, whereas a bad item inside
// a good record is passed over and the call still succeeds.
TEST_F(JobInfoTest, ReceiverRefusesOrSkipsWhatDoesNotFit) {
  JobInfo sender;
  sender.InitDefaults(false);
  std::vector<BYTE> record = Record(sender);

  std::vector<BYTE> version_two = record;
  // Byte 4 is the low byte of the version field, which is 1 in a valid record. The user text
  // "kept" shows that the refusal comes before any item is stored.
  version_two[4] = 2;
  JobInfo receiver;
  receiver.InitDefaults(false);
  receiver.SetItemText(JOBINFO_USER, u"kept");
  EXPECT_FALSE(receiver.Deserialize(version_two.data(), static_cast<DWORD>(version_two.size())));
  EXPECT_EQ(std::u16string(receiver.GetItemWideString(JOBINFO_USER)), u"kept");
  std::vector<BYTE> wrong_tag = record;
  wrong_tag[0] = 'X';
  EXPECT_FALSE(receiver.Deserialize(wrong_tag.data(), static_cast<DWORD>(wrong_tag.size())));
  // 15 bytes is one short of the 16-byte header, so the fields cannot even be read.
  EXPECT_FALSE(receiver.Deserialize(record.data(), 15));

  // Item 99 and an oversized item 5 are skipped; the walk stops at the end
  // of the bytes given, whatever the body size claims.
  std::vector<BYTE> crafted(16, 0);
  // Appends four bytes at the current end. The offset is taken before the resize, and memcpy is
  // used because the one-byte item data leaves later fields unaligned.
  auto put32 = [&](DWORD v) {
    const size_t at = crafted.size();
    crafted.resize(at + 4);
    std::memcpy(crafted.data() + at, &v, 4);
  };
  // Takes the tag and version from a valid record, so that the header passes and the items
  // themselves are put to the test.
  std::memcpy(crafted.data(), record.data(), 8);
  put32(99), put32(JOBINFO_TEXT), put32(1), crafted.push_back('x');
  put32(JOBINFO_HOST), put32(JOBINFO_TEXT), put32(40), crafted.resize(crafted.size() + 40, 'h');
  put32(JOBINFO_PRINTER), put32(JOBINFO_TEXT), put32(33), crafted.resize(crafted.size() + 33, 'p');
  // Claims 200 bytes but supplies one, which is why the port must remain unset below.
  put32(JOBINFO_PORT), put32(JOBINFO_TEXT), put32(200), crafted.push_back('q');
  const DWORD count = 4, body = 0x7FFFFFFF;
  std::memcpy(crafted.data() + 8, &count, 4);
  std::memcpy(crafted.data() + 12, &body, 4);
  JobInfo fresh;
  fresh.InitDefaults(false);
  ASSERT_TRUE(fresh.Deserialize(crafted.data(), static_cast<DWORD>(crafted.size())));
  // The oversized item leaves the default from InitDefaults in place instead of a shortened text.
  EXPECT_EQ(std::u16string(fresh.GetItemWideString(JOBINFO_HOST)), u"UnknownHost");
  // A full-size ANSI item without a terminator still ends inside its slot.
  EXPECT_EQ(std::string(fresh.GetItemString(JOBINFO_PRINTER)), std::string(32, 'p'));
  EXPECT_FALSE(fresh.IsItemSet(JOBINFO_PORT));
}

TEST_F(JobInfoTest, FilledFromTheSpoolerAndThePrinterValues) {
  ctl::SetUserName(u"carol");
  ctl::SetComputerName(u"DESK-7");
  HANDLE printer = InstallPrinter(u"Front desk", {}, PRINTER_ATTRIBUTE_LOCAL, u"IP_10.0.0.5");
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Budget.pdf"), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);

  // Construction alone already takes the user and computer names from the system, so both must be
  // set before this line.
  JobInfo info;
  EXPECT_EQ(std::u16string(info.GetItemWideString(JOBINFO_USER)), u"carol");
  EXPECT_EQ(std::u16string(info.GetItemWideString(JOBINFO_HOST)), u"DESK-7");
  ASSERT_TRUE(info.FillFromPrinterAndJob(printer, job));
  EXPECT_EQ(info.GetItemDWord(JOBINFO_JOB_ID), job);
  EXPECT_EQ(std::u16string(info.GetItemWideString(JOBINFO_DOCUMENT)), u"Budget.pdf");
  EXPECT_STREQ(info.GetItemString(JOBINFO_PRINTER), "Front desk");
  EXPECT_STREQ(info.GetItemString(JOBINFO_PORT), "IP_10.0.0.5");
  // Ends the document, so the job had to be read before this point.
  AbortPrinter(printer);

  ASSERT_TRUE(EnsurePrinterId(printer, nullptr));
  PrinterDataValue values(printer);
  WCHAR pin[128] = {};
  ASSERT_TRUE(EncodeStoredSecret(u"2468", pin));
  values.SetSecurePrintUserName(u"carol-s", DATASOURCE_USER);
  values.SetSecurePrintPIN(pin, DATASOURCE_USER);
  values.SetJobOwnerName(u"printer owner", DATASOURCE_PRINTERDATA);
  values.SetJobOwnerName(u"user owner", DATASOURCE_USER);
  values.SetMailAddress(u"carol@example.org", DATASOURCE_USER);

  // Mode 5 takes the user's owner; mode 1 the printer's.
  struct Case {
    WORD mode;
    const char* owner;
  };
  // Both owner names stay stored throughout and just the mode changes, with a new JobInfo for each
  // case so that nothing carries over.
  for (const Case& c : {Case{5, "user owner"}, Case{1, "printer owner"}}) {
    // The mode is written to printer data although the fill below asks for the user source. The
    // result follows the mode, so FillUserSettings must read it from printer data.
    values.SetSpecifyJobOwner(c.mode, DATASOURCE_PRINTERDATA);
    JobInfo filled;
    ASSERT_TRUE(filled.FillUserSettings(&values, DATASOURCE_USER));
    EXPECT_STREQ(filled.GetItemString(JOBINFO_OWNER), c.owner);
    EXPECT_STREQ(filled.GetItemString(JOBINFO_SECURE_USER), "carol-s");
    // The PIN is passed on in its encoded form; the fill does not decode it.
    EXPECT_STREQ(filled.GetItemString(JOBINFO_SECURE_PIN), Narrow(pin).c_str());  // obscured
    EXPECT_FALSE(filled.IsItemSet(JOBINFO_MAIL));  // the notice is off
  }
  // The address was stored all along; this switch alone decides whether it enters the record.
  values.SetMailNoticeEnabled(TRUE, DATASOURCE_USER);
  JobInfo with_mail;
  with_mail.FillUserSettings(&values, DATASOURCE_USER);
  EXPECT_STREQ(with_mail.GetItemString(JOBINFO_MAIL), "carol@example.org");
  ClosePrinter(printer);
}

// Flags select which fields of the stored structure reach the record. With 0x2 the popup user and
// account replace the stored pair; with 0x22 the popup charge user is passed on, the user falls
// back to "UnknownUser" and the account is empty.
TEST_F(JobInfoTest, TypedAccountValuesReplaceTheStoredOnes) {
  HANDLE printer = InstallPrinter();
  ASSERT_TRUE(EnsurePrinterId(printer, nullptr));
  PrinterDataValue values(printer);
  struct Case {
    const char* name;
    DWORD flags;
    const char16_t* user;
    const char16_t* account;
    const char16_t* charge_user;
  };
  const Case cases[] = {
      {"stored values", 0x0, u"stored", u"acct", u""},
      {"typed values", 0x2, u"typed", u"typed-acct", u""},
      {"typed charge pair", 0x22, u"UnknownUser", u"", u"typed-charge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobAccountInfo stored{};
    InitJobAccountInfo(&stored);
    stored.Flags = c.flags;
    // The count of 33 includes the terminator, leaving room for 32 characters.
    lstrcpynW(stored.UserId, u"stored", 33);
    lstrcpynW(stored.AccountId, u"acct", 33);
    lstrcpynW(stored.PopupUserId, u"typed", 33);
    lstrcpynW(stored.PopupAccountId, u"typed-acct", 33);
    lstrcpynW(stored.PopupChargeUserId, u"typed-charge", 33);
    ASSERT_TRUE(values.WriteJobAccountInfo(&stored, DATASOURCE_USER));
    values.SetJobAccountMode(1, DATASOURCE_PRINTERDATA);
    JobInfo info;
    ASSERT_TRUE(info.FillAccountInfo(&values, DATASOURCE_USER));
    JobAccountInfo result{};
    // Copies the item out into a real structure, so the fields can be read without relying on the
    // alignment of the item's data.
    std::memcpy(&result, info.GetItemData(JOBINFO_ACCOUNT), sizeof(result));
    EXPECT_EQ(result.Flags, c.flags);
    EXPECT_EQ(std::u16string(result.UserId), c.user);
    EXPECT_EQ(std::u16string(result.AccountId), c.account);
    EXPECT_EQ(std::u16string(result.ChargeUserId), c.charge_user);
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace pstest
