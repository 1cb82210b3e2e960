// The print command's PostScript road: the M640xe installed as a PostScript
// printer on the platform's PostScript core driver with the model's PPD,
// and a job whose pages the core draws from the PDF itself. The job is
// framed in PJL by the PPD's job control (or by the rendering plug-in,
// once the printer has one).
#pragma once

#include "pp_job.h"
#include "pp_m640xe.h"
#include "pp_options.h"
#include "pp_pdf.h"

#include <platform/win32.h>

#include <string>
#include <vector>

// The name the M640xe's PostScript printer is installed under.
inline constexpr const char16_t* kPsPrinterName = kM640xe.psPrinter;

// What the options ask that the PostScript road does not offer: the PCL XL
// driver's own settings, pages per sheet and layouts the core does not lay
// out, and what does not go with a booklet; one line, or empty.
std::string pp_CheckPsOptions(const PrintOptions& options);

// Installs the PostScript printer on the system root when it has none yet,
// when the core's modules or the PPD changed since, or when a file of the
// installation is damaged (its plug-in list, printer data, a module: then
// `repaired` gets a line naming it). `installed` says whether it was
// (re)installed now. Answers an error line, or empty.
std::string pp_InstallPsPrinter(bool& installed, std::string* repaired = nullptr);

// The DEVMODE of a PostScript job: the core's default with the options'
// public fields, merged by the core. Answers an error line, or empty;
// *byRules says whether the line names options the PPD's constraints do
// not allow together (with the printer's installed options).
std::string pp_MakePsDevmode(const PrintOptions& options, std::vector<BYTE>& devmode,
                             bool* byRules = nullptr);

// Prints the selected pages of `pdf` on the PostScript printer, each drawn
// by the core from the PDF file, placed on the paper as pp_PlacePage says
// (turned to the paper unless options.orientation is set). A refused step aborts the job and leaves nothing spooled; the
// core's own line says why. The finished job goes to `sink` as
// pp_PrintJob's does.
JobResult pp_PrintPsJob(PdfDocument& pdf, const PrintOptions& options,
                        const std::vector<BYTE>& devmode, const std::u16string& documentName,
                        const PageProgress& progress, const JobSink& sink = {});
