#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// One parsed request of the web server.
class CRequest {
public:
    // Lower-cases the name, so a header matches in any case.
    std::string GetHeader(const std::string& name) const;

    std::string m_clientAddress;
    std::string m_method;
    std::string m_url; // without its query, percent decoded
    std::string m_version;
    std::map<std::string, std::string> m_headers; // lower-case name -> value
    std::string m_body;
    long m_expectedBodyLength = 0;
    std::string m_filePath;
    BOOL m_hasArguments = FALSE;
    std::string m_query; // after the first "?", not decoded
    int m_status = 0;    // 0 while no status has been placed
    std::uint64_t m_bytesSent = 0;
    std::time_t m_time = 0;
};

// "%%" gives "%", "%" and two hexadecimal digits give their byte; any other "%" and "+" stay.
std::string DecodeUrl(const std::string& url);

// Form decoding of one query value: "+" is a blank, "%" and two hexadecimal digits their byte.
std::string DecodeFormValue(const std::string& value);

// The text after "name=" in the query up to the next "&"; the name is compared with case and
// must start the query or follow a "&". Empty when there is none.
std::string GetQueryArgument(const std::string& query, const std::string& name);

// The arguments of a query as they stand between its "&", in their order, not decoded; an empty
// query has one empty argument.
std::vector<std::string> SplitQuery(const std::string& query);
