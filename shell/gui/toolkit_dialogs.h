#pragma once

class wxDialog;
class wxMessageDialogBase;

// The dialogs whose loop the toolkit runs itself, not the class library: message boxes, and
// the page setup, print and colour dialogs. A close ends them from outside, as their buttons
// would.

// Answers a message box that shows with the answer that changes nothing: Cancel where it has
// one, else No, else OK.
void AnswerSafely(wxMessageDialogBase& box);

// Ends the toolkit's dialog that runs for dialog as its Cancel does; false while it has not
// shown yet.
bool CancelToolkitDialog(const wxDialog& dialog);
