#pragma once

// The answers an update server may give and what each means: 202 alone says a newer version
// exists, whatever the body. Every update check is tested against the same table.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct UpdateStatusCase
{
    const char* name;
    int status;
    const char* body;
    bool expected;
};

inline void PrintTo (const UpdateStatusCase& c, std::ostream* os) { *os << c.name; }

inline const auto updateStatusCases = ::testing::Values (
    UpdateStatusCase { "accepted", 202, "", true },
    UpdateStatusCase { "acceptedWithBody", 202, "anything at all", true },
    UpdateStatusCase { "ok", 200, "", false },
    UpdateStatusCase { "okNamingHigherVersion", 200, "{\"latest\":\"99.0.0\"}", false },
    UpdateStatusCase { "notFound", 404, "", false },
    UpdateStatusCase { "serverError", 500, "", false });

inline std::string updateStatusCaseName (const ::testing::TestParamInfo<UpdateStatusCase>& info)
{
    return info.param.name;
}
