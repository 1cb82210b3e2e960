// Device ID fields and the status block: decoding, its edges, and the
// tables that turn codes into states.
#include "lm_devid.h"
#include "lm_fixture.h"
#include "lm_stsblock.h"
#include "printer_sim.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using DevIdTest = vorn::testing::MonitorTest;
using vorn::testing::PrinterStatusBlock;

std::string Text(const LmStatusItem* row) {
  return row != nullptr && row->data != nullptr ? std::string(reinterpret_cast<char*>(row->data))
                                                : std::string("<none>");
}

// All cases run on one port and differ in the decoder they call: `own` picks LmDecodeDeviceId,
// otherwise LmDecodeForeignDeviceId. Results are read back from the port's status rows and from
// device.sys_name, so whatever one case leaves there has to be cleared before the next.
TEST_F(DevIdTest, FieldsOfTheOwnAndOfAnotherModel) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  ASSERT_NE(port, nullptr);
  port->device_mask = kLmOwnModel;
  struct Case {
    const char* name;
    bool own;
    std::string id;
    std::string manufacturer;
    std::string model;
    std::string sys_name;
    std::vector<DWORD> languages;  // EmulationInfo codes; empty: not set
  };
  // Longer than sys_name keeps: the model row holds all 40 characters, while the system name is
  // cut to 31.
  const std::string forty(40, 'm');
  const std::vector<Case> cases = {
      {"own model", true, "MFG:Vorn;CMD:PJL,NPDL,NMPS-C;MDL:Color Laser M640xe;", "Vorn",
       "Color Laser M640xe", "Color Laser M640xe", {0, 5}},
      {"languages in another order", true, "CMD:NMPS-C,NPDL,PJL;", "<none>", "<none>", "",
       {0, 5}},
      {"the short name is made whole", true, "MANUFACTURER:Vorn;MDL:MFP Laser M472xe;", "Vorn",
       "MFP Color Laser Printer M472xe", "MFP Laser M472xe", {}},
      {"a long model fills the system name", true, "MDL:" + forty + ";", "<none>",
       forty, std::string(31, 'm'), {}},
      {"MODEL: counts only for another model", true, "MODEL:Other;", "<none>", "<none>", "", {}},
      {"another model", false, "MFG:Acme;MODEL:Laser 9;CMD:NPDL;", "Acme", "Laser 9", "Laser 9",
       {}},
      {"a last field without ';'", false, "MFG:Acme;MDL:Laser 10", "Acme", "Laser 10", "Laser 10",
       {}},
      {"a manufacturer past the item", false, "MFG:" + std::string(40, 'x') + ";",
       std::string(31, 'x'), "<none>", "", {}},
      {"a key given twice: the later counts", false, "MFG:Acme;MDL:First;MDL:Second;", "Acme",
       "Second", "Second", {}},
      {"an over-long ID is read up to its bound", false,
       "MFG:Acme;NOTE:" + std::string(3000, 'n') + ";MDL:Hidden;", "Acme", "<none>", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"PrinterManufacturer", "PrinterModel", "EmulationInfo"}) {
      LmStatusItem* row = LmLookupStatusItem(name, port->status_items, port);
      LmFree(row->data);
      row->data = nullptr;
    }
    // The same reset for the system name; the cases that expect "" rely on it.
    std::memset(port->device.sys_name, 0, sizeof port->device.sys_name);
    if (c.own) {
      LmDecodeDeviceId(port, c.id.c_str());
    } else {
      LmDecodeForeignDeviceId(port, c.id.c_str());
    }
    EXPECT_EQ(c.manufacturer,
              Text(LmLookupStatusItem("PrinterManufacturer", port->status_items, port)));
    EXPECT_EQ(c.model, Text(LmLookupStatusItem("PrinterModel", port->status_items, port)));
    EXPECT_EQ(c.sys_name, std::string(port->device.sys_name));
    LmStatusItem* emulation = LmLookupStatusItem("EmulationInfo", port->status_items, port);
    // A device ID without known languages must leave the row without data, which is not the same
    // as a list with a count of zero.
    if (c.languages.empty()) {
      EXPECT_EQ(nullptr, emulation->data);
    } else {
      ASSERT_NE(nullptr, emulation->data);
      // The value is a DWORD count followed by that many DWORD codes: {0, 5} is stored as 2, 0, 5,
      // twelve bytes in all.
      std::vector<DWORD> got(1 + c.languages.size());
      std::memcpy(got.data(), emulation->data, got.size() * 4);
      EXPECT_EQ(c.languages.size(), got[0]);
      EXPECT_EQ(c.languages, std::vector<DWORD>(got.begin() + 1, got.end()));
    }
  }
}

// The field is 96 base64 characters, which carry at most 72 bytes, plus two separators at indexes
// 0 and 93. The decoder must insist on exactly this shape.
TEST(LmStatusBlock, DecodesOnlyNinetyEightCharactersWithTwoSeparators) {
  PrinterStatusBlock sent;
  sent.status_code = 0x0D03;
  sent.jams = 0x10000002;
  const std::string field = sent.Field();
  ASSERT_EQ(98u, field.size());
  LmStatusBlock block{};
  // The text from ';' on belongs to the next field and must not count towards the 98 characters.
  ASSERT_TRUE(LmDecodeStatusBlock(field + ";MDL:x;", &block));
  const auto bytes = sent.Bytes();
  EXPECT_EQ(0, std::memcmp(bytes.data(), block.bytes, bytes.size()));
  // U32 takes a byte offset, not a word index: the jam bits sit in bytes 64 to 67.
  EXPECT_EQ(0x0D03u, block.U32(0));
  EXPECT_EQ(0x10000002u, block.U32(64));

  struct Case {
    const char* name;
    std::string value;
  };
  // Leaves out the separators at indexes 0 and 93: 92 + 4 = 96 characters. With "AA" appended the
  // length is 98 again, so only the missing separators can cause the refusal.
  const std::string groups = field.substr(1, 92) + field.substr(94);  // 96 base64 characters
  const std::vector<Case> refused = {
      {"98 characters of the alphabet", groups + "AA"},
      {"97 characters", field.substr(1)},
      {"99 characters", field + "A"},
      {"a separator inside a group", field.substr(0, 3) + "!" + field.substr(4)},
      {"empty", ""},
  };
  for (const Case& c : refused) {
    LmStatusBlock untouched{};
    // A marker value: a refused field must not change the state the caller already had.
    untouched.state = 77;
    EXPECT_FALSE(LmDecodeStatusBlock(c.value, &untouched)) << c.name;
    EXPECT_EQ(77u, untouched.state) << c.name;
  }
}

// Covers both kinds of mapping. 0x0500 and 0x0599 share state 7, but 0x0600 gives 4 while 0x0603
// gives 0, so a neighbour of a mapped code does not always inherit its state. Codes without a
// state, such as 0xFFFFFFFF, end as 0.
TEST(LmStatusBlock, StatusCodesMapToStates) {
  struct Case {
    DWORD code;
    DWORD state;
  };
  const Case cases[] = {
      {0x0A20, 14}, {0x0500, 7},  {0x0599, 7},  {0x1200, 0},  {0x1102, 0},  {0x0600, 4},
      {0x0603, 0},  {0x0A00, 12}, {0x0A07, 15}, {0x0A16, 13}, {0x0A21, 0},  {0x0D03, 20},
      {0x1004, 41}, {0x1008, 40}, {0x1013, 0},  {0x1101, 44}, {0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.state, LmStateOfStatusCode(c.code)) << std::hex << c.code;
}

}  // namespace
