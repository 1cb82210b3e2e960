/*
 * Creates and frees the work objects a job keeps in its Pdev, turning creation failures into a
 * plain -1. job_OpenDocOutput calls the creating functions and job_ReleaseJobObjects the freeing
 * ones, with the Pdev fields as the only link between them. The colour context, gray cache and
 * image work first ask job_ObjectFails and are not attempted if it says so.
 */
#include "job/job_objects.h"

#include "front/pdev.h"
#include "render/clr_context.h"
#include "render/img.h"
#include "render/rc_classify.h"
#include "util/utl.h"

int job_CreateColorContext(Pdev* pdev) {
  if (!pdev || job_ObjectFails(JobObject::ColorContext)) return -1;
  return clr_CreateColorContext(&pdev->colorContext, &pdev->settings, pdev->printerBlock,
                                utl_GetResourceModule(), pdev->printer) == 0
             ? 0
             : -1;
}

int job_FreeColorContext(Pdev* pdev) {
  return pdev ? clr_FreeColorContext(&pdev->colorContext) : -1;
}

int job_CreateGrayCache(Pdev* pdev) {
  if (!pdev || job_ObjectFails(JobObject::GrayCache)) return -1;
  return rc_NewGrayCache(&pdev->grayCache) == 0 ? 0 : -1;
}

int job_FreeGrayCache(Pdev* pdev) { return pdev ? rc_FreeGrayCache(&pdev->grayCache) : -1; }

// The image work and its queue are opened together and must be closed together, so both fields go
// to each call.
int job_OpenImageWork(Pdev* pdev) {
  if (!pdev || job_ObjectFails(JobObject::ImageWork)) return -1;
  return img_OpenImageWork(&pdev->imageWork, &pdev->imageQueue, &pdev->settings, pdev->printerBlock,
                           utl_GetResourceModule()) == 0
             ? 0
             : -1;
}

int job_CloseImageWork(Pdev* pdev) {
  return pdev ? img_CloseImageWork(&pdev->imageWork, &pdev->imageQueue) : -1;
}

int job_NewRotateBuffer(Pdev* pdev) {
  if (!pdev) return -1;
  pdev->rotateBuffer = img_NewRotateBuffer();
  return pdev->rotateBuffer ? 0 : -1;
}

int job_FreeRotateBuffer(Pdev* pdev) {
  if (!pdev) return -1;
  img_FreeRotateBuffer(pdev->rotateBuffer);
  pdev->rotateBuffer = nullptr;
  return 0;
}

// The list is one GlobalAlloc block, as the escape's parser made it.
int job_FreeFaxList(Pdev* pdev) {
  if (!pdev) return -1;
  if (pdev->faxList) GlobalFree(pdev->faxList);
  // Cleared because job_StartDoc and job_ReleaseJobObjects both free the list, and the second call
  // must find nothing.
  pdev->faxList = nullptr;
  return 0;
}
