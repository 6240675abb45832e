#pragma once

#include "platform/win_types.h"

#include <string>

// The kinds of part a multipart message holds.
constexpr int kMailPartText = 0;
constexpr int kMailPartFile = 1;

// Turns one part of a multipart message into its sub-header and encoded content.
class CMailPartHandler {
public:
    explicit CMailPartHandler(int typeId) : m_typeId(typeId) {}
    virtual ~CMailPartHandler() = default;

    // Appends the part to body; FALSE when there was nothing to append.
    virtual BOOL AppendPart(const std::string& content, const std::string& parameters,
                            std::string& body) = 0;
    virtual std::string GetContentType() const = 0;
    virtual std::string BuildSubHeader(const std::string& content,
                                       const std::string& parameters) = 0;

    BOOL HandlesType(int typeId) const { return typeId == m_typeId; }

private:
    int m_typeId;
};
