// The account management tool as the user-interface plug-in sees it: a
// language, rules per field, and a prompt whose answer the user gives.
// Here the user is the test: account_SetReply scripts what the prompt
// answers, and a scripted answer that breaks a field's length rules is
// one the tool would not let the user confirm. account_Calls gives the
// call record.
#include "acctool.h"

#include <platform/com_object.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxRulesText = 1024;  // characters of one field's rule list

struct Rules {
  size_t min_length = 0, max_length = SIZE_MAX;
  bool null_valid = true;
};

struct State {
  std::mutex lock;
  std::map<std::string, Rules> rules;
  std::vector<std::string> reply;  // entries "name=value"
  HRESULT reply_result = S_FALSE;  // no reply scripted: the user cancels
  std::string calls;
};

State& TheState() {
  static State state;
  return state;
}

std::string Narrow(const char16_t* text, size_t max) {
  std::string out;
  for (size_t i = 0; text != nullptr && i < max && text[i] != 0; ++i)
    out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return out;
}

// "min-max" in decimal; false for anything else.
bool Range(const std::string& text, size_t* low, size_t* high) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 >= text.size() ||
      text.find_first_not_of("0123456789-") != std::string::npos || text.size() > 12)
    return false;
  *low = std::stoul(text.substr(0, dash));
  *high = std::stoul(text.substr(dash + 1));
  return *low <= *high;
}

// The multi-string of rules, read no further than kMaxRulesText characters;
// false for a list without its end or with a rule not known.
bool ParseRules(const char16_t* rules, Rules* out, std::string* shown) {
  size_t at = 0;
  while (true) {
    if (at >= kMaxRulesText) return false;
    const std::string rule = Narrow(rules + at, kMaxRulesText - at);
    if (rule.empty()) return true;
    at += rule.size() + 1;
    *shown += (shown->empty() ? "" : "|") + rule;
    const size_t eq = rule.find('=');
    const std::string key = rule.substr(0, eq),
                      value = eq == std::string::npos ? "" : rule.substr(eq + 1);
    if (key == "CodeRange" && !value.empty()) continue;
    if (key == "ValidLength" && Range(value, &out->min_length, &out->max_length)) continue;
    if (key == "NullValid" && (value == "True" || value == "False")) {
      out->null_valid = value == "True";
      continue;
    }
    return false;
  }
}

// Whether the entry "name=value" keeps the rules given for its field.
bool Keeps(const State& state, const std::string& entry) {
  const size_t eq = entry.find('=');
  if (eq == std::string::npos) return false;
  auto it = state.rules.find(entry.substr(0, eq));
  if (it == state.rules.end()) return true;
  const size_t length = entry.size() - eq - 1;
  if (length == 0) return it->second.null_valid;
  return length >= it->second.min_length && length <= it->second.max_length;
}

class AccountTool final : public vorn::ComObject<IAccountTool> {
 public:
  HRESULT STDMETHODCALLTYPE SetLanguage(DWORD language) override {
    State& s = TheState();
    std::lock_guard lock(s.lock);
    s.calls += "SetLanguage " + std::to_string(language) + "\n";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClearFieldRules() override {
    State& s = TheState();
    std::lock_guard lock(s.lock);
    s.rules.clear();
    s.calls += "ClearFieldRules\n";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFieldRules(LPCWSTR field, LPCWSTR rules) override {
    State& s = TheState();
    std::lock_guard lock(s.lock);
    const std::string name = Narrow(field, 64);
    Rules parsed;
    std::string shown;
    HRESULT hr = E_INVALIDARG;
    if (!name.empty() && rules != nullptr && ParseRules(rules, &parsed, &shown)) {
      s.rules[name] = parsed;
      hr = S_OK;
    }
    s.calls += "SetFieldRules " + name + " " + shown + " -> " + std::to_string(hr) + "\n";
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Prompt(HWND, LPCWSTR field, LPSTR answer, DWORD size) override {
    State& s = TheState();
    std::lock_guard lock(s.lock);
    HRESULT hr = s.reply_result;
    std::string bytes;
    for (const std::string& entry : s.reply) {
      bytes += entry;
      bytes.push_back('\0');
      if (!Keeps(s, entry)) hr = S_FALSE;
    }
    bytes.push_back('\0');
    if (answer == nullptr || size < bytes.size()) hr = E_INVALIDARG;
    if (hr == S_OK) std::memcpy(answer, bytes.data(), bytes.size());
    s.calls += "Prompt " + Narrow(field, 64) + " " + std::to_string(size) + " -> " +
               std::to_string(hr) + "\n";
    return hr;
  }

 private:
  void* Answer(REFIID riid) override {
    return riid == IID_IAccountTool ? static_cast<IAccountTool*>(this) : nullptr;
  }
};

}  // namespace

VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return vorn::GetClassObject<AccountTool>(clsid, CLSID_AccountTool, riid, object);
}

VORN_EXPORT HRESULT DllCanUnloadNow() { return vorn::CanUnloadNow(); }

// What the user answers the next prompts: `entries`, a multi-string of
// "name=value" ended by an empty string (at most `size` bytes), confirmed
// with S_OK or cancelled with S_FALSE.
VORN_EXPORT void account_SetReply(const char* entries, DWORD size, HRESULT result) {
  State& s = TheState();
  std::lock_guard lock(s.lock);
  s.reply.clear();
  for (DWORD at = 0; entries != nullptr && at < size && entries[at] != 0;) {
    const std::string entry(entries + at, strnlen(entries + at, size - at));
    s.reply.push_back(entry);
    at += static_cast<DWORD>(entry.size()) + 1;
  }
  s.reply_result = result;
}

// The calls since the last reset, one line each (cut to size - 1 and a
// NUL); answers the length of the whole record.
VORN_EXPORT DWORD account_Calls(char* buffer, DWORD size) {
  State& s = TheState();
  std::lock_guard lock(s.lock);
  if (buffer != nullptr && size > 0) {
    const size_t copied = std::min<size_t>(s.calls.size(), size - 1);
    std::memcpy(buffer, s.calls.data(), copied);
    buffer[copied] = 0;
  }
  return static_cast<DWORD>(s.calls.size());
}

// Forgets the rules, the scripted reply and the record.
VORN_EXPORT void account_Reset() {
  State& s = TheState();
  std::lock_guard lock(s.lock);
  s.rules.clear();
  s.reply.clear();
  s.reply_result = S_FALSE;
  s.calls.clear();
}
