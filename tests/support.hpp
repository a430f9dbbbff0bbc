#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// The exact bytes a run of the program must write: the fixture next to the tests.
inline std::string expectedOutput()
{
    std::ifstream file(HANOI_EXPECTED_OUTPUT, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " HANOI_EXPECTED_OUTPUT);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Names each case of a parameterized test after its `name` field.
struct NameField {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& case_info) const
    {
        return case_info.param.name;
    }
};
