// The problem line the PostScript core driver leaves for its host.
#include "system/state.h"

#include <platform/control.h>
#include <platform/control/pscore.h>

#include <mutex>

namespace {
std::mutex g_lock;
std::string g_problem;
const plat::ResetHook g_reset([] {
  std::lock_guard lock(g_lock);
  g_problem.clear();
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

}  // namespace ctl
