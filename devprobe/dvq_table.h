// Reading tables of a printer's MIBs through the network library: the
// cells of a row as numbers and texts, and the walk of a set of columns
// that calls a function for each row. Shared by the option refresh and the
// status tables.
#pragma once

#include "dvq_option.h"

#include <cstdlib>
#include <cstring>

namespace dvq {

inline void CopyText(char* dst, size_t size, const char* src) {
  if (src == nullptr) src = "";
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

inline void Log(const char* step, NNqlResult::ECode code) { nql_log_write("DVQ", 1, step, code); }

// Integer and text of a cell (a missing text reads as empty).
inline std::int32_t CellInteger(const INqlRow* row, int index) {
  std::int32_t v = 0;
  if (INqlCell* c = row->cell(index)) {
    if (c->get_integer(&v) != NNqlResult::kOk) v = 0;
    c->release();
  }
  return v;
}

inline bool CellText(const INqlRow* row, int index, char* out, size_t size) {
  out[0] = 0;
  bool has = false;
  if (INqlCell* c = row->cell(index)) {
    INqlText* t = nullptr;
    if (c->get_text(&t) == NNqlResult::kOk && t != nullptr) {
      if (t->text() != nullptr) {
        CopyText(out, size, t->text());
        has = true;
      }
      t->release();
    }
    c->release();
  }
  return has;
}

// The bytes of a cell's value (zero bytes included), at most `size`; their
// count.
inline size_t CellBytes(const INqlRow* row, int index, unsigned char* out, size_t size) {
  size_t n = 0;
  if (INqlCell* c = row->cell(index)) {
    INqlText* t = nullptr;
    if (c->get_text(&t) == NNqlResult::kOk && t != nullptr) {
      if (t->text() != nullptr && t->length() > 0) {
        n = static_cast<size_t>(t->length()) < size ? static_cast<size_t>(t->length()) : size;
        std::memcpy(out, t->text(), n);
      }
      t->release();
    }
    c->release();
  }
  return n;
}

// The first arc of a row's instance ("3" of "3.7"); -1 when it has none.
inline long FirstArc(const INqlRow* row) {
  const char* text = row->instance();
  if (text == nullptr || *text < '0' || *text > '9') return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != nullptr && (*end == 0 || *end == '.') ? value : -1;
}

}  // namespace dvq

template <typename RowFn>
NNqlResult::ECode CDVQDevCommOption::ReadTable(const char* const* columns, int count, RowFn row) {
  INqlGetData* g = nullptr;
  NNqlResult::ECode code = StartGetData(&g);
  if (code != NNqlResult::kOk) return code;
  for (int i = 0; i < count; ++i) {
    code = g->add_oid_string(columns[i], 0);
    if (code != NNqlResult::kOk) {
      dvq::Log("pGetData->add_oid_string()", code);
      g->release();
      return code;
    }
  }
  INqlResultTable* table = nql_create_result_table(&code);
  if (table == nullptr || code != NNqlResult::kOk) {
    if (code == NNqlResult::kOk) code = NNqlResult::kNoMemory;
    dvq::Log("nql_create_result_table()", code);
    g->release();
    return code;
  }
  code = g->get_data(table, columns[0]);
  if (code != NNqlResult::kOk) {
    dvq::Log("pGetData->get_data()", code);
  } else {
    int number = 1;
    for (std::int32_t pos = table->first_position(); !table->end_of_walk(pos);
         pos = table->advance(pos)) {
      const INqlRow* r = table->row_at(pos);
      if (r == nullptr) break;
      row(r, number++);
    }
  }
  table->release();
  g->release();
  return code;
}

