// Parsing a test program for the visualisers.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "lang/parser.h"

namespace tovu::viz {

inline lang::Program parse_viz_source(const std::string& src) {
    lang::ParseResult r = lang::tokenize_and_parse(src);
    EXPECT_TRUE(r.ok()) << r.error.value_or("") << "\n" << src;
    return std::move(r.items);
}

}  // namespace tovu::viz
