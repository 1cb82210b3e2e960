// The callback of the plug-in's tree page of features: choices written into
// the feature model, the copies/collate pair kept consistent, the tree's
// own buttons (restore defaults, help, About), the commit at Apply, and the
// tree widened with its push button naming the focused item's action.
#include "kwlist.h"
#include "pg_about.h"
#include "pg_dialog.h"
#include "pg_sheets.h"
#include "ps_core.h"
#include "uiplugin.h"

#include <platform/win/gdi_text.h>

#include <cstring>
#include <string>

namespace {

// Turns the events of a property sheet's tree page into calls on the sheet's FeatureModel.
// ItemCallback reaches the model through the callback's user data and picks a handler by reason;
// the returned action tells the sheet whether items changed. Selection changes, restored defaults
// and reverted items end in ApplyCollateRule, so Collate cannot stay on where the model refuses
// it. The focus event and the subclassed button share a property on the root window: one stores
// the focused item's record, the other reads its caption from it. Page activation installs that
// button procedure.
constexpr WCHAR kOldProcProperty[] = u"QvpsOldProc";
constexpr WCHAR kFocusProperty[] = u"QvpsAdvancedButtonInfo";
constexpr UINT kIdsAbout = 21101;
constexpr UINT kIdsHelp = 21200;
constexpr UINT kIdsRestoreDefaults = 21300;
constexpr UINT kIdsButtonCaption = 21407;
constexpr UINT kIdsButtonCaptionOther = 21411;

// Two steps lead to the sheet: UserData holds the OEM parameter block, whose pOEMUserData holds
// the SheetUserData. A null block gives null, which ItemCallback tests before any handler runs.
SheetUserData* SheetOf(PCPSUICBPARAM param) {
  auto* oem = reinterpret_cast<POEMUIPSPARAM>(param->UserData);
  return oem != nullptr ? static_cast<SheetUserData*>(oem->pOEMUserData) : nullptr;
}

// Null stands both for a missing item and for an item without a feature record, so callers need
// one test to skip either.
LPCSTR KeywordOf(const OPTITEM* item) {
  const auto* data = item != nullptr ? reinterpret_cast<const FeatureItemData*>(item->UserData) : nullptr;
  return data != nullptr ? data->keyword : nullptr;
}

// The buffer has one place more than `limit` for the terminator LoadStringW writes, so limit 64
// gives 65 places and at most 64 characters. A missing string gives an empty text.
std::u16string Text(UINT id, int limit = 256) {
  std::u16string text(static_cast<size_t>(limit) + 1, u'\0');
  const int length = LoadStringW(GetFunctionModule(), id, text.data(), limit + 1);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

// An option that cannot be read counts as no match, so both "True" and "False" then answer false.
bool CollateIs(FeatureModel* model, LPCSTR option) {
  char current[32] = {};
  return model->GetOption("Collate", current, sizeof current) && std::strcmp(current, option) == 0;
}

// Collation needs copies and the storage device or enough memory.
void ApplyCollateRule(FeatureModel* model) {
  if (model->CanCollate()) {
    model->SetExtensionState("#Copies", EXTENSION_ENABLE);
    return;
  }
  // The check box is disabled first; the option is then cleared only if it was "True", so a sheet
  // already at "False" gets no change mark.
  model->SetExtensionState("#Copies", EXTENSION_DISABLE);
  if (CollateIs(model, "True")) {
    model->SetOption("Collate", "False");
    model->SetExtensionState("#Copies", EXTENSION_UNCHECK);
    model->SetExtensionState("#Copies", EXTENSION_CHANGED);
  }
}

// Writes the new selection into the model and puts the old one back if the model refuses it, so
// that tree and model agree. The collate rule runs in either case, since another feature's choice
// can decide whether collation is possible.
LONG OnSelChanged(PCPSUICBPARAM param, FeatureModel* model) {
  OPTITEM* item = param->pCurItem;
  LPCSTR keyword = KeywordOf(item);
  if (item != nullptr && keyword != nullptr && item->pOptType != nullptr) {
    bool accepted = true;
    if (item->pOptType->Type == TVOT_LISTBOX) {
      const KeywordList* options = model->GetOptionList(keyword);
      // Sel is an index into the model's option list. With 3 options, 0 to 2 name an option, while
      // -1 or 3 gives null, which is refused like an option the model rejects.
      LPCSTR option = options != nullptr && item->Sel >= 0 && item->Sel < options->count() ? options->At(item->Sel)
                                                                                          : nullptr;
      accepted = option != nullptr && model->SetOption(keyword, option);
    } else if (item->pOptType->Type == TVOT_UDARROW) {
      accepted = model->SetNumber(keyword, item->Sel);
    }
    if (!accepted) item->Sel = param->OldSel;
  }
  ApplyCollateRule(model);
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

// Buttons are told apart by comparing the item's name with the loaded strings, so the names in the
// tree must come from the same string resources.
LONG OnPushButton(PCPSUICBPARAM param, SheetUserData* sheet) {
  LPCWSTR name = param->pCurItem != nullptr ? param->pCurItem->pName : nullptr;
  const std::u16string pressed = name != nullptr ? std::u16string(name) : std::u16string();
  if (pressed == Text(kIdsAbout)) {
    ShowAboutDialog(param->hDlg, reinterpret_cast<POEMUIPSPARAM>(param->UserData));
  }
  if (pressed != Text(kIdsRestoreDefaults)) {
    if (pressed == Text(kIdsHelp) && !sheet->context.help_file.empty()) {
      HtmlHelpW(param->hDlg, sheet->context.help_file.c_str(), HH_HELP_CONTEXT, 11100);
    }
    return CPSUICB_ACTION_NONE;
  }
  FeatureModel* model = sheet->model;
  KeywordList keywords;
  for (WORD i = 0; i < param->cOptItem; ++i) {
    LPCSTR keyword = KeywordOf(&param->pOptItem[i]);
    // Items without the callback flag are left out, so their features are not named in the list of
    // defaults to restore.
    if ((param->pOptItem[i].Flags & OPTIF_CALLBACK) != 0 && keyword != nullptr) keywords.Add(keyword);
  }
  // Collate is shown as the check box of the #Copies item, whose keyword differs, so it has to be
  // added by name.
  keywords.Add("Collate");
  model->restoreDefaults(keywords, 0);
  // The box is set from the restored option first; the rule then runs on that state and unticks it
  // again if collation is not possible.
  model->SetExtensionState("#Copies", CollateIs(model, "True") ? EXTENSION_CHECK : EXTENSION_UNCHECK);
  ApplyCollateRule(model);
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

// The tree's push button names the focused item's own action.
LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before the switch, because WM_DESTROY removes the property and the message must still
  // reach the old procedure at the end.
  auto old = reinterpret_cast<WNDPROC>(GetPropW(button, kOldProcProperty));
  HWND top = GetAncestor(button, GA_ROOT);
  const auto* focused = reinterpret_cast<const FeatureItemData*>(GetPropW(top, kFocusProperty));
  std::u16string caption;
  // With no focused record, or a command of 0, the caption stays empty and the messages below pass
  // through unchanged.
  if (focused != nullptr && focused->command != 0) caption = Text(focused->command, 64);
  switch (message) {
    case WM_DESTROY:
      RemovePropW(button, kOldProcProperty);
      RemovePropW(top, kFocusProperty);
      SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      break;
    case WM_SETTEXT:
      // The replaced pointer refers to the local caption, which lives until the old procedure has
      // returned.
      if (!caption.empty()) lParam = reinterpret_cast<LPARAM>(caption.c_str());
      break;
    case WM_WINDOWPOSCHANGING:
      if (!caption.empty() && lParam != 0) {
        HDC dc = GetDC(button);
        RECT measured{};
        // DT_CALCRECT measures without drawing: a rectangle of 0 to 75 makes the button 75 pixels
        // wide, in place of the width proposed.
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
        ReleaseDC(button, dc);
        reinterpret_cast<WINDOWPOS*>(lParam)->cx = measured.right - measured.left;
      }
      break;
    default:
      break;
  }
  // A procedure read from a window may be a handle rather than a plain address, so it has to be
  // called through CallWindowProcW.
  return old != nullptr ? CallWindowProcW(old, button, message, wParam, lParam) : 0;
}

LONG OnSetActive(PCPSUICBPARAM param, SheetUserData* sheet) {
  RECT client{};
  GetClientRect(param->hDlg, &client);
  const std::u16string caption = Text(kIdsButtonCaption);
  const std::u16string other = Text(kIdsButtonCaptionOther);
  struct Visit {
    RECT client;
    const std::u16string* captions[2];
  } visit{client, {&caption, &other}};
  // The enumeration finishes before this call returns, so the callback may use the locals behind
  // `visit`. It captures nothing, as a Windows callback must, and gets them through LPARAM.
  EnumChildWindows(
      param->hDlg,
      [](HWND child, LPARAM data) -> BOOL {
        auto* v = reinterpret_cast<Visit*>(data);
        WCHAR name[32] = {};
        GetClassNameW(child, name, 32);
        const std::u16string_view kind(name);
        if (kind == u"SysTreeView32") {
          // Leaves a margin of 5 on each side: a client area of 400 by 300 gives a tree of 390 by
          // 290.
          MoveWindow(child, 5, 5, v->client.right - 10, v->client.bottom - 10, TRUE);
        } else if (kind == u"Button") {
          WCHAR text[128] = {};
          GetWindowTextW(child, text, 128);
          // The page can be activated repeatedly. Without this test a second pass would store
          // ButtonProc as its own old procedure, and it would call itself without end.
          const bool ours = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)) == ButtonProc;
          if (!ours && (*v->captions[0] == text || *v->captions[1] == text) && !v->captions[0]->empty()) {
            SetPropW(child, kOldProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(child, GWLP_WNDPROC)));
            SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc));
          }
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&visit));
  // The layout above is done for read-only sheets too; the model is prepared for the page only
  // where changes are allowed.
  if (!sheet->context.may_change) return CPSUICB_ACTION_NONE;
  sheet->model->InitialiseForPage(param->hDlg, sheet->context.mode_flags, sheet->context.newer_system);
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

}  // namespace

LONG CALLBACK ItemCallback(PCPSUICBPARAM param) {
  SheetUserData* sheet = param != nullptr ? SheetOf(param) : nullptr;
  if (sheet == nullptr || sheet->model == nullptr) return CPSUICB_ACTION_NONE;
  FeatureModel* model = sheet->model;
  const bool may_change = sheet->context.may_change;
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      return may_change ? OnSelChanged(param, model) : CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_PUSHBUTTON:
      return OnPushButton(param, sheet);
    case CPSUICB_REASON_ECB_CHANGED:
      if (!may_change) return CPSUICB_ACTION_NONE;
      // The extended check box of the #Copies item is the collate switch, so its tick is written
      // to Collate and not to #Copies.
      if (LPCSTR keyword = KeywordOf(param->pCurItem); keyword != nullptr && std::strcmp(keyword, "#Copies") == 0) {
        model->SetOption("Collate", (param->pCurItem->Flags & OPTIF_ECB_CHECKED) != 0 ? "True" : "False");
      }
      return CPSUICB_ACTION_OPTIF_CHANGED;
    case CPSUICB_REASON_APPLYNOW:
      if (!may_change) return CPSUICB_ACTION_NONE;
      // A combination the rules forbid never leaves the sheet.
      if (!model->CheckConflicts()) return CPSUICB_ACTION_NO_APPLY_EXIT;
      // Saving comes after the conflict check and before the result is reported, so the sheet's
      // owner hears CPSUI_OK once the save call has been made.
      model->SavePrinterDataFeatures();
      if (sheet->context.callback != nullptr) {
        sheet->context.callback(sheet->context.callback_handle, CPSFUNC_SET_RESULT,
                                reinterpret_cast<LPARAM>(sheet->result_handles[0]), CPSUI_OK);
      }
      return CPSUICB_ACTION_ITEMS_APPLIED;
    case CPSUICB_REASON_OPTITEM_SETFOCUS:
      if (param->pCurItem != nullptr) {
        // Kept on the root window because ButtonProc looks there, starting from its button.
        SetPropW(GetAncestor(param->hDlg, GA_ROOT), kFocusProperty,
                 reinterpret_cast<HANDLE>(param->pCurItem->UserData));
      }
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_ITEMS_REVERTED:
      ApplyCollateRule(model);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_ABOUT:
      ShowAboutDialog(param->hDlg, reinterpret_cast<POEMUIPSPARAM>(param->UserData));
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_SETACTIVE:
      return OnSetActive(param, sheet);
    default:
      return CPSUICB_ACTION_NONE;
  }
}
