#pragma once

#include <functional>
#include <string>

class CImageEntry;
class CQuillmereDoc;

// The keyword expander (CHtmlPageBuilder::ReplaceKeywords) sits in the network services, above
// the camera engine, yet the engine expands sub-folder templates and picture titles. The program
// installs the expander here at start-up, before any camera opens; any thread may then expand.
using KeywordExpander = std::function<std::string(CQuillmereDoc* doc, const std::string& text,
                                                  const CImageEntry* record)>;

void InstallKeywordExpander(KeywordExpander expander);

// The text with the camera's and the record's keywords replaced; as written while no expander
// is installed.
std::string ExpandKeywords(CQuillmereDoc* doc, const std::string& text,
                           const CImageEntry* record = nullptr);
