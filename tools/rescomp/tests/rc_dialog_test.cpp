// Dialog blocks of resource scripts: what rescomp writes is read back by
// the platform's own template reader, field by field.
#include "rc_dialog.h"
#include "rc_script.h"

#include "ui/ui_template.h"

#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

plat::ui::DialogTemplate CompileOne(const std::string& text) {
  rc::Script script;
  std::string error;
  EXPECT_TRUE(rc::ParseText(text, "test.rc", ".", &script, &error)) << error;
  plat::ui::DialogTemplate dialog;
  if (script.resources.size() != 1) return dialog;
  EXPECT_EQ(script.resources[0].type.id, 5);
  std::string why;
  EXPECT_TRUE(plat::ui::ReadDialogTemplate(script.resources[0].data, &dialog, &why)) << why;
  return dialog;
}

TEST(RescompDialogTest, ExtendedTemplatesReadBackWhole) {
  const auto dialog = CompileOne(
      "dialog 3550 extended\n"
      "  caption \"Identity \\u00e9\"\n"
      "  place 1 -2 200 80\n"
      "  style DS_MODALFRAME|WS_POPUP|WS_CAPTION\n"
      "  exstyle WS_EX_CONTEXTHELP\n"
      "  help 77\n"
      "  font 9 \"MS Shell Dlg\" 700 1 0\n"
      "  control STATIC -1 \"Name:\" 7 9 40 8\n"
      "  control EDIT 101 \"\" 50 7 140 12 ES_AUTOHSCROLL|WS_TABSTOP|~WS_VISIBLE WS_EX_CLIENTEDGE 5\n"
      "  control \"SysTreeView32\" 102 #64082 1 2 3 4\n"
      "  data 0a0b\n"
      "end\n");
  EXPECT_TRUE(dialog.extended);
  EXPECT_EQ(dialog.title, u"Identity \u00e9");
  EXPECT_EQ(dialog.x, 1);
  EXPECT_EQ(dialog.y, -2);
  EXPECT_EQ(dialog.help_id, 77u);
  EXPECT_EQ(dialog.style, DWORD(DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT));
  EXPECT_EQ(dialog.ex_style, DWORD(WS_EX_CONTEXTHELP));
  EXPECT_TRUE(dialog.has_font);
  EXPECT_EQ(dialog.point_size, 9);
  EXPECT_EQ(dialog.weight, 700);
  EXPECT_EQ(dialog.italic, 1);
  EXPECT_EQ(dialog.face, u"MS Shell Dlg");
  ASSERT_EQ(dialog.items.size(), 3u);
  EXPECT_EQ(dialog.items[0].id, 0xFFFFFFFFu);
  EXPECT_TRUE(dialog.items[0].window_class.is_id);
  EXPECT_EQ(dialog.items[0].window_class.id, 0x82);
  EXPECT_EQ(dialog.items[0].style, DWORD(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(dialog.items[1].style, DWORD(WS_CHILD | ES_AUTOHSCROLL | WS_TABSTOP));
  EXPECT_EQ(dialog.items[1].ex_style, DWORD(WS_EX_CLIENTEDGE));
  EXPECT_EQ(dialog.items[1].help_id, 5u);
  EXPECT_EQ(dialog.items[2].window_class.name, u"SysTreeView32");
  EXPECT_TRUE(dialog.items[2].title.is_id);
  EXPECT_EQ(dialog.items[2].title.id, 64082);
  EXPECT_EQ(dialog.items[2].creation_data, (std::vector<BYTE>{0x0A, 0x0B}));
}

TEST(RescompDialogTest, StandardTemplatesKeepSixteenBitIds) {
  const auto dialog = CompileOne(
      "dialog 12\n"
      "  place 0 0 100 40\n"
      "  style WS_POPUP|0x4\n"
      "  control BUTTON -1 \"A\" 1 1 20 10 BS_AUTOCHECKBOX\n"
      "  data 01020304\n"
      "  control LISTBOX 65535 \"\" 1 12 20 10\n"
      "end\n");
  EXPECT_FALSE(dialog.extended);
  EXPECT_FALSE(dialog.has_font);
  EXPECT_EQ(dialog.style, DWORD(WS_POPUP | 4));
  ASSERT_EQ(dialog.items.size(), 2u);
  EXPECT_EQ(dialog.items[0].id, 0xFFFFu);
  EXPECT_EQ(dialog.items[0].creation_data, (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_EQ(dialog.items[1].window_class.id, 0x83);
}

TEST(RescompDialogTest, FaultsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;  // the message starts with this
  } cases[] = {
      {"dialog 1\nplace 1 2 3\nend\n", "test.rc:2: place needs x, y, width and height"},
      {"dialog 1\nstyle WS_NOTHING\nend\n", "test.rc:2: style needs flags"},
      {"dialog 1\ncontrol GADGET 1 \"\" 0 0 1 1\nend\n", "test.rc:2: control class unknown"},
      {"dialog 1\ncontrol BUTTON 70000 \"\" 0 0 1 1\nend\n", "test.rc:2: control id must be a number"},
      {"dialog 1\ncontrol BUTTON 1 \"\" 0 0 1 1 0 0 9\nend\n", "test.rc:2: a help id needs"},
      {"dialog 1\ncontrol BUTTON 1 \"\" 0 40000 1 1\nend\n", "test.rc:2: control needs x, y"},
      {"dialog 1\ndata 01\nend\n", "test.rc:2: data needs a control"},
      {"dialog 1\nfont 0 \"x\"\nend\n", "test.rc:2: font needs a point size"},
      {"dialog 1\nwhatever\nend\n", "test.rc:2: unknown dialog line"},
      {"dialog 1\nplace 0 0 1 1\n", "test.rc:1: dialog without end"},
      {"dialog 1\nend\ndialog 1\nend\n", "test.rc:3: resource defined twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    rc::Script script;
    std::string error;
    EXPECT_FALSE(rc::ParseText(c.script, "test.rc", ".", &script, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
