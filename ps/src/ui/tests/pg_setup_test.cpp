// Printer set-up by the printer events: the values the rendering plug-in
// reads, written once per printer from the printer-function module.
#include "psui_fixture.h"

#include "uiplugin.h"
#include "userkeys.h"

#include <platform/win/com.h>

#include <cstring>
#include <string>
#include <vector>

namespace psui::testing {
namespace {

class SetUpTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    Printer p(this);
    for (const char16_t* name : {u"OEMSupportCapability", u"OEMSupportJCL", u"OEMSupportFilestead",
                                 u"OEMSupportSecurePrint", u"OEMEULAResult", u"SPLUserModePrinterDriver"}) {
      DeletePrinterDataW(p.handle, name);
    }
  }
  bool Has(const char16_t* name) {
    Printer p(this);
    DWORD type = 0, needed = 0;
    BYTE data[64] = {};
    return GetPrinterDataW(p.handle, const_cast<LPWSTR>(name), &type, data, sizeof data, &needed) == ERROR_SUCCESS;
  }
  DWORD Dword(const char16_t* name) {
    Printer p(this);
    DWORD type = 0, needed = 0, value[4] = {};  // capability flags are a 16-byte block
    GetPrinterDataW(p.handle, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(value), sizeof value,
                    &needed);
    return value[0];
  }
  BOOL Initialise() {
    std::u16string name(pscore::testing::kPrinter);
    return PluginPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  }
};

TEST_F(SetUpTest, InitialisingAPrinterWritesTheModelsValuesOnce) {
  ASSERT_TRUE(Initialise());
  EXPECT_EQ(Dword(u"OEMSupportCapability"), 0x93E7Cu);
  EXPECT_EQ(Dword(u"OEMSupportJCL"), 3u);
  EXPECT_EQ(Dword(u"OEMSupportSecurePrint"), 4u);
  EXPECT_TRUE(Has(u"OEMEULAResult"));
  EXPECT_TRUE(Has(u"SPLUserModePrinterDriver"));
  // Set up once: a second initialisation of the same printer writes nothing.
  Printer p(this);
  DeletePrinterDataW(p.handle, u"OEMSupportJCL");
  EXPECT_TRUE(Initialise());
  EXPECT_FALSE(Has(u"OEMSupportJCL"));
}

TEST_F(SetUpTest, AnUpgradeRepeatsTheSupportTypesWithoutTheAgreement) {
  std::u16string name(pscore::testing::kPrinter);
  DRIVER_UPGRADE_INFO_1 info{};
  info.pPrinterName = name.data();
  ASSERT_TRUE(PluginUpgradePrinter(1, reinterpret_cast<PBYTE>(&info)));
  EXPECT_EQ(Dword(u"OEMSupportCapability"), 0x93E7Cu);
  EXPECT_FALSE(Has(u"OEMEULAResult"));
  DRIVER_UPGRADE_INFO_1 unknown{};
  std::u16string missing = u"No such printer";
  unknown.pPrinterName = missing.data();
  EXPECT_FALSE(PluginUpgradePrinter(1, reinterpret_cast<PBYTE>(&unknown)));
}


// A new document's private part names the printer: its type from the PPD's
// product and the GUID kept in the printer's data (made on first use), with
// no user size.
TEST_F(SetUpTest, ANewDocumentsPartCarriesThePrintersTypeAndGuid) {
  Printer p(this);
  DeletePrinterDataW(p.handle, u"OEMPrinterID");
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  ASSERT_TRUE(PluginDevMode(OEMDM_SIZE, &param));
  std::vector<BYTE> block(param.cbBufSize, 0xEE);
  auto* part = reinterpret_cast<OemPrivateDevmode*>(block.data());
  param.hPrinter = p.handle;
  param.pOEMDMOut = part;
  ASSERT_TRUE(PluginDevMode(OEMDM_DEFAULT, &param));
  WCHAR stored[kPrinterIdBytes / sizeof(WCHAR)] = {};
  ASSERT_TRUE(ReadPrinterId(p.handle, stored, sizeof stored)) << "the GUID is made on first use";
  GUID expected{}, held{};
  ASSERT_EQ(UuidFromStringW(reinterpret_cast<RPC_WSTR>(stored), &expected), RPC_S_OK);
  ASSERT_TRUE(GetPrinterGuid(part, &held));
  EXPECT_EQ(std::memcmp(&held, &expected, sizeof(GUID)), 0);
  EXPECT_NE(GetPrinterType(part), 0);
  int type = 0;
  DWORD on = 1;
  EXPECT_TRUE(GetDevmodeField(part, "$IntUserSize", &type, &on, sizeof on));
  EXPECT_EQ(on, 0u);
  // A second document of the printer gets the same GUID.
  std::vector<BYTE> second(param.cbBufSize, 0);
  param.pOEMDMOut = second.data();
  ASSERT_TRUE(PluginDevMode(OEMDM_DEFAULT, &param));
  ASSERT_TRUE(GetPrinterGuid(reinterpret_cast<OemPrivateDevmode*>(second.data()), &held));
  EXPECT_EQ(std::memcmp(&held, &expected, sizeof(GUID)), 0);
  param.pOEMDMOut = nullptr;
  EXPECT_FALSE(PluginDevMode(OEMDM_DEFAULT, &param));
}

}  // namespace
}  // namespace psui::testing
