# Writes OUTPUT, a C++ source defining the text of INPUT as the char array NAME (qualified).
# INPUT may name several files separated by "|"; their texts follow one another.
string(REPLACE "|" ";" inputs "${INPUT}")
set(text "")
foreach(input IN LISTS inputs)
    file(READ ${input} part)
    string(APPEND text "${part}")
endforeach()
string(REPLACE ")qmtext\"" ")qm text\"" text "${text}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}.\nnamespace ${NAMESPACE} {\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"qmtext(${text})qmtext\";\n}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
