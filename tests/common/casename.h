#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

// A table row's description made into a test name: every character that is not a letter or a
// digit becomes '_' ("stops at NUL" → "stops_at_NUL").
inline std::string CaseName(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over rows that describe themselves in `what`.
struct CaseNameOfWhat {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return CaseName(row.param.what);
    }
};
