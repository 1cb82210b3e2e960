/*
 * Creates the pages of a document sheet and registers them through the common-UI callback. The
 * paper page goes first and, once accepted, becomes the result handle and the start page; the
 * graphics page follows for colour devices, then the layout page. DocumentPages owns the page
 * objects and deletes them in its destructor.
 */
#include "pg_pages.h"

#include <new>

namespace pg {

DocumentPages::~DocumentPages() {
  delete paper;
  delete graphics;
  delete layout;
}

namespace {

HANDLE AddPage(PageContext* context, SheetPage* page, int template_id) {
  PROPSHEETPAGEW record = page->MakePage(template_id);
  record.dwFlags |= PSP_HASHELP;
  return reinterpret_cast<HANDLE>(context->callback(context->callback_handle, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                    reinterpret_cast<LPARAM>(&record), 0));
}

}  // namespace

bool AddDocumentPages(PageContext* context, DocumentPages* pages) {
  if (context == nullptr || pages == nullptr || context->callback == nullptr) return false;
  InitCommonControls();
  pages->paper = new (std::nothrow) PaperOutputPage(context);
  if (pages->paper != nullptr) {
    pages->handles[0] = AddPage(context, pages->paper, kPaperOutputTemplate);
    if (pages->handles[0] != nullptr) {
      context->result_handle = pages->handles[0];
      context->callback(context->callback_handle, CPSFUNC_SET_HSTARTPAGE,
                        reinterpret_cast<LPARAM>(pages->handles[0]), 0);
    }
  }
  // A failed allocation or a null handle drops just that page; the ones after it are still tried
  // and the function returns true.
  if (context->model != nullptr && context->model->IsColorDevice()) {
    pages->graphics = new (std::nothrow) GraphicsPage(context);
    if (pages->graphics != nullptr) pages->handles[1] = AddPage(context, pages->graphics, kGraphicsTemplate);
  }
  pages->layout = new (std::nothrow) LayoutPage(context);
  if (pages->layout != nullptr) pages->handles[2] = AddPage(context, pages->layout, kLayoutTemplate);
  return true;
}

}  // namespace pg
