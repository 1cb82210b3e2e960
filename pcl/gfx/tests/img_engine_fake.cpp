// The tests' img_engine, linked in place of the library's: each call
// answers as the library's does unless a test has handed a stand-in for it.
#include "img_fixture.h"

#include "front/pdev.h"
#include "render/clr_context.h"
#include "render/img.h"

namespace {

int (*g_flushMode)(Pdev*) = nullptr;
int (*g_engineRun)(Pdev*, int) = nullptr;

}  // namespace

int img_ImageFlushMode(Pdev* pdev) {
  if (g_flushMode) return g_flushMode(pdev);
  ColorContext* context = pdev ? pdev->colorContext : nullptr;
  return context ? clr_ImageFlushMode(context) : 3;
}

int img_RunEngineOnPage(Pdev* pdev, int allowed) {
  if (g_engineRun) return g_engineRun(pdev, allowed);
  if (!pdev || !pdev->colorContext) return 0;
  return clr_RunEngineOnPage(pdev->colorContext, pdev->imageQueue, allowed);
}

namespace imgtest {

void FakeFlushMode(int (*call)(Pdev* pdev)) { g_flushMode = call; }
void FakeEngineRun(int (*call)(Pdev* pdev, int allowed)) { g_engineRun = call; }
void UseRealEngine() {
  g_flushMode = nullptr;
  g_engineRun = nullptr;
}

}  // namespace imgtest
