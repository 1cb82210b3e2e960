// The objects a job holds from its start to its end: the colour context,
// the gray cache, the image work state with the page's image queue, the
// rotation buffer of images on turned pages, and the direct-fax list an
// escape handed over. A maker answers 0, or -1 when its object could not be
// made (its slot then stays none); a free answers 0, or -1 when it failed,
// and leaves its slot none.
#pragma once

struct Pdev;

int job_CreateColorContext(Pdev* pdev);
int job_FreeColorContext(Pdev* pdev);
int job_CreateGrayCache(Pdev* pdev);
int job_FreeGrayCache(Pdev* pdev);
int job_OpenImageWork(Pdev* pdev);
int job_CloseImageWork(Pdev* pdev);
int job_NewRotateBuffer(Pdev* pdev);
int job_FreeRotateBuffer(Pdev* pdev);
int job_FreeFaxList(Pdev* pdev);

// The makers a job's start can see fail.
enum class JobObject { ColorContext, GrayCache, ImageWork, ImageQueue };

// True when the maker of `object` is to fail without trying. The library
// never says so (job_faults.cpp); the tests link their own answer in place
// of that file to make one step of a job's start fail.
bool job_ObjectFails(JobObject object);
