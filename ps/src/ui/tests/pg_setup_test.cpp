// Printer set-up by the printer events: the values the rendering plug-in
// reads, written once per printer from the printer-function module.
#include "psui_fixture.h"

#include "uiplugin.h"

#include <string>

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

}  // namespace
}  // namespace psui::testing
