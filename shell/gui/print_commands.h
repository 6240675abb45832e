#pragma once

#include <functional>

class wxPrintout;
class wxWindow;

// The printing commands the views share. makePrintout returns a new printout, owned by the
// caller. The printer chosen in a print dialog is kept for the next job (AppPrintData).

// Prints, after the print dialog when prompt is set.
void PrintPages(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout, bool prompt);
// Shows the pages in a preview window of its own.
void ShowPrintPreview(wxWindow* parent, const std::function<wxPrintout*()>& makePrintout);
