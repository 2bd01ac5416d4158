// Names of parameterised cases for GoogleTest: a case's own name, its letters and digits
// kept and everything else made an underscore.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

struct case_name {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    }
};
