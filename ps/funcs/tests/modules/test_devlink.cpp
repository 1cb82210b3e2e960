// A device-communication library whose value answers the test scripts: per
// keyword a result code and a value. The test keeps it loaded, so the
// script survives the loading and freeing around every call.
#include <platform/win32.h>

#include <cstring>
#include <map>
#include <string>

namespace {

struct Answer {
  LONG rc = 1;
  LONG number = 0;
  std::string text;
};

std::map<std::string, Answer> g_answers;
int g_calls = 0;

const Answer* Find(const char* keyword) {
  auto it = g_answers.find(keyword != nullptr ? keyword : "");
  return it == g_answers.end() ? nullptr : &it->second;
}

}  // namespace

VORN_EXPORT void testdl_Reset() {
  g_answers.clear();
  g_calls = 0;
}
VORN_EXPORT void testdl_Set(const char* keyword, LONG rc, LONG number, const char* text) {
  g_answers[keyword] = Answer{rc, number, text != nullptr ? text : ""};
}
VORN_EXPORT int testdl_Calls() { return g_calls; }

VORN_EXPORT LONG QVOMRA_GetValueString(HANDLE, const char* keyword, WORD, char* out) {
  ++g_calls;
  const Answer* a = Find(keyword);
  if (a == nullptr || a->rc != 0) return a != nullptr ? a->rc : 1;
  std::strncpy(out, a->text.c_str(), 255);
  out[255] = 0;
  return 0;
}

VORN_EXPORT LONG QVOMRA_GetValueInteger(HANDLE, const char* keyword, WORD, LONG* out) {
  ++g_calls;
  const Answer* a = Find(keyword);
  if (a == nullptr || a->rc != 0) return a != nullptr ? a->rc : 1;
  *out = a->number;
  return 0;
}

VORN_EXPORT LONG QVOMRA_GetValueBoolean(HANDLE, const char* keyword, WORD, WORD* out) {
  ++g_calls;
  const Answer* a = Find(keyword);
  if (a == nullptr || a->rc != 0) return a != nullptr ? a->rc : 1;
  *out = static_cast<WORD>(a->number);
  return 0;
}
