/*
 * Splits parameter text with a quote-toggling scanner, then expands keywords in the program and in
 * each part separately, so expanded values never pass through the splitter.
 */
#include "engine/program_arguments.h"

#include "engine/keyword_expansion.h"

std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool inArgument = false;
    // A quote toggles the quoted state and starts an argument: "" yields an empty argument, a"b
    // c"d yields "ab cd", and an unclosed quote keeps blanks to the end of the text.
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

std::vector<std::string> BuildProgramArguments(CCameraContext* camera, const std::string& program,
                                               const std::string& commandLine,
                                               const CImageEntry* record) {
    // The program is expanded but never split, so blanks in its path stay in the first argument.
    std::vector<std::string> arguments{ExpandKeywords(camera, program, record)};
    for (const std::string& argument : SplitArguments(commandLine)) {
        arguments.push_back(ExpandKeywords(camera, argument, record));
    }
    return arguments;
}
