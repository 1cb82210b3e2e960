// Discovery: one sysObjectID request, the responders of a known model that
// pass the filters, newest first.
#include "dvq_finder.h"

#include "dvq_option.h"

#include <cstring>
#include <new>

namespace {

struct Model {
  const char* object_id;
  const char* name;
};

// The row with the null name ends the search loop in Collect, so a further model has to go in
// front of it. Object IDs are compared whole, not as prefixes.
constexpr Model kModels[] = {
    {kDvqSupportedObjectId, "Vorn Color Laser M640xe"},
    {nullptr, nullptr},
};

void CopyText(char* dst, size_t size, const char* src) {
  // Lets texts from the network library be passed on unchecked: null becomes an empty text.
  if (src == nullptr) src = "";
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

void Log(const char* step, NNqlResult::ECode code) { nql_log_write("DVQ", 1, step, code); }

}  // namespace

CDVQDeviceFinder::CDVQDeviceFinder() = default;

// finder_ belongs to the network library and is given back through release(); the result list is
// this class's own and is deleted.
CDVQDeviceFinder::~CDVQDeviceFinder() {
  if (finder_ != nullptr) finder_->release();
  FreeResults();
}

void CDVQDeviceFinder::FreeResults() {
  if (results_ == nullptr) return;
  for (Result* r = results_->first; r != nullptr;) {
    // next has to be read before the node is deleted.
    Result* next = r->next;
    delete r;
    r = next;
  }
  delete results_;
  results_ = nullptr;
}

void CDVQDeviceFinder::AddFilter(const char* filter) {
  for (auto& slot : filters_) {
    // An empty first character marks a free slot. An empty filter therefore takes no slot and does
    // not count as a filter.
    if (slot[0] == 0) {
      CopyText(slot, sizeof slot, filter);
      return;
    }
  }
}

void CDVQDeviceFinder::ClearFilters() {
  // Clearing the first character is enough, since both AddFilter and Passes look at that to tell
  // whether a slot is used.
  for (auto& slot : filters_) slot[0] = 0;
}

// Kept for later searches; Start hands it to each new finder object.
void CDVQDeviceFinder::SetCommunity(const char* community) {
  CopyText(community_, sizeof community_, community);
}

NNqlResult::ECode CDVQDeviceFinder::Start(std::int32_t protocol, const char* address,
                                          std::uint32_t value1, std::uint32_t value2,
                                          std::uint32_t value3) {
  // Everything of the last search goes first. If a later step fails, results_ stays null, so
  // Collect answers kNotReady and Next answers false instead of showing old printers.
  if (finder_ != nullptr) finder_->release();
  finder_ = nullptr;
  FreeResults();
  NNqlResult::ECode code = NNqlResult::kOk;
  finder_ = nql_create_find_device_snmp(&code);
  if (finder_ == nullptr || code != NNqlResult::kOk) {
    // A null object with a success code is turned into an error, or the caller would take the 0
    // for a started search.
    if (code == NNqlResult::kOk) code = NNqlResult::kNoMemory;
    if (finder_ != nullptr) finder_->release();
    finder_ = nullptr;
    Log("nql_create_find_device_snmp()", code);
    return code;
  }
  if (community_[0] != 0) finder_->set_community(community_);
  // 161 is SNMP's UDP port; the other protocol gets 36879.
  code = finder_->init(address, protocol, protocol == INqlNetworkAddress::kIPv4 ? 161 : 36879,
                       value1, value2, value3);
  if (code != NNqlResult::kOk) {
    Log("m_pFindDeviceSnmp->init()", code);
    return code;
  }
  results_ = new (std::nothrow) List{0, 0, nullptr};
  return results_ != nullptr ? NNqlResult::kOk : NNqlResult::kNoMemory;
}

// Filters are alternatives and compare characters, not ID parts: "1.3.6.1.4" passes "1.3.6.1.4.1"
// and also "1.3.6.1.41".
bool CDVQDeviceFinder::Passes(const char* object_id) const {
  bool any = false;
  for (const auto& slot : filters_) {
    if (slot[0] == 0) continue;
    any = true;
    if (std::strncmp(object_id, slot, std::strlen(slot)) == 0) return true;
  }
  return !any;
}

NNqlResult::ECode CDVQDeviceFinder::Collect(std::int32_t* count) {
  *count = 0;
  if (finder_ == nullptr || results_ == nullptr) return NNqlResult::kNotReady;
  // The object is sysObjectID of the standard system group, by which a device names its model.
  NNqlResult::ECode code = finder_->add_oid_string("1.3.6.1.2.1.1.2");
  if (code != NNqlResult::kOk) {
    Log("m_pFindDeviceSnmp->add_oid_string()", code);
    return code;
  }
  INqlResultTable* table = nullptr;
  code = finder_->send_broad_cast(&table);
  if (code != NNqlResult::kOk || table == nullptr) {
    if (code == NNqlResult::kOk) code = NNqlResult::kNoMemory;
    Log("m_pFindDeviceSnmp->send_broad_cast()", code);
    return code;
  }
  for (std::int32_t pos = table->first_position(); !table->end_of_walk(pos);
       pos = table->advance(pos)) {
    const INqlRow* row = table->row_at(pos);
    if (row == nullptr) break;
    // Starts empty for each row, so a responder without a readable cell matches no model and is
    // skipped.
    char object_id[256] = {};
    if (INqlCell* cell = row->cell(0)) {
      INqlText* text = nullptr;
      if (cell->get_text(&text) == NNqlResult::kOk && text != nullptr) {
        CopyText(object_id, sizeof object_id, text->text());
        text->release();
      }
      cell->release();
    }
    const Model* model = nullptr;
    for (const Model* m = kModels; m->name != nullptr; ++m) {
      if (std::strcmp(m->object_id, object_id) == 0) model = m;
    }
    if (model == nullptr || !Passes(object_id)) continue;
    auto* r = new (std::nothrow) Result;
    // Running out of memory ends the walk but not the call: the printers found so far are kept and
    // counted, and the answer is still success.
    if (r == nullptr) break;
    CopyText(r->object_id, sizeof r->object_id, object_id);
    CopyText(r->model, sizeof r->model, model->name);
    CopyText(r->address, sizeof r->address, row->address());
    // Put in front of the list: responders A, B, C are handed out as C, B, A.
    r->next = results_->first;
    results_->first = r;
    ++results_->count;
  }
  table->release();
  *count = results_->count;
  return NNqlResult::kOk;
}

bool CDVQDeviceFinder::Next(char* address, char* model, unsigned char* flag, char* object_id) {
  if (results_ == nullptr || results_->position >= results_->count) return false;
  Result* r = results_->first;
  // Walks from the head each time; with position 2 it takes two steps and returns the third
  // result.
  for (std::int32_t i = 0; i < results_->position && r != nullptr; ++i) r = r->next;
  if (r == nullptr) return false;
  CopyText(address, 32, r->address);
  CopyText(model, 64, r->model);
  *flag = 0;
  CopyText(object_id, 64, r->object_id);
  // Moved on only after the copy, so position is always the number of results handed out since the
  // last reset.
  ++results_->position;
  return true;
}

void CDVQDeviceFinder::ResetPosition() {
  // Only the position is rewound; the found printers stay and no new request is sent.
  if (results_ != nullptr) results_->position = 0;
}
