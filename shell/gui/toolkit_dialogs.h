#pragma once

class wxDialog;
class wxMessageDialogBase;

// The dialogs whose loop the toolkit runs itself, not the class library: message boxes, and
// the page setup, print and colour dialogs. A close ends them from outside, as their buttons
// would.

// A message box's answer that changes nothing: wxID_CANCEL where it has Cancel, else wxID_NO,
// else wxID_OK.
int SafeAnswer(const wxMessageDialogBase& box);
// Gives a message box that shows that answer.
void AnswerSafely(wxMessageDialogBase& box);

// Ends the toolkit's dialog that runs for dialog as its Cancel does; false while it has not
// shown yet.
bool CancelToolkitDialog(const wxDialog& dialog);
