// What the plug-in keeps for each of its sheets in the core driver's
// OEMUIPSPARAM::pOEMUserData, from the sheet's INIT to its DESTROY.
#pragma once

#include "featuremodel.h"
#include "pg_pages.h"
#include "pg_source.h"

#include <string>

struct SheetUserData {
  pg::PageContext context;
  HANDLE result_handles[4] = {};
  HANDLE heap = nullptr;
  // Document sheets: the model, the pages' view of it, the pages, and the
  // texts the common UI shows for the tree page.
  FeatureModel* model = nullptr;
  ModelFeatureSource* source = nullptr;
  pg::DocumentPages pages;
  std::u16string caller_name;
  std::u16string item_name;
  std::u16string tab_name;
  COMPROPSHEETUI tree{};
  DLGPAGE tree_page{};
  ~SheetUserData() {
    delete source;
    delete model;
  }
};
