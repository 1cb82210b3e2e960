// The problem line the PostScript core driver leaves for its host, and
// the host's ear on the pages it draws.
#include "system/state.h"

#include <platform/control.h>
#include <platform/control/pscore.h>

#include <mutex>

namespace {
std::mutex g_lock;
std::string g_problem;
std::function<void(DWORD)> g_page_hook;
const plat::ResetHook g_reset([] {
  std::lock_guard lock(g_lock);
  g_problem.clear();
  g_page_hook = nullptr;
});
}  // namespace

namespace ctl {

void PsCoreReport(const std::string& problem) {
  std::lock_guard lock(g_lock);
  g_problem = problem;
}

std::string PsCoreProblem() {
  std::lock_guard lock(g_lock);
  return g_problem;
}

void SetPsPageHook(std::function<void(DWORD page)> hook) {
  std::lock_guard lock(g_lock);
  g_page_hook = std::move(hook);
}

void PsCorePageBegins(DWORD page) {
  std::function<void(DWORD)> hook;
  {
    std::lock_guard lock(g_lock);
    hook = g_page_hook;
  }
  // Called unlocked: the hook may take its time.
  if (hook) hook(page);
}

}  // namespace ctl
