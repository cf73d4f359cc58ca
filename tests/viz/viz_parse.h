// Parsing a test program for the visualisers, and counting in their output.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "lang/parser.h"

namespace tovu::viz {

inline std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

inline lang::Program parse_viz_source(const std::string& src) {
    lang::ParseResult r = lang::tokenize_and_parse(src);
    EXPECT_TRUE(r.ok()) << r.error.value_or("") << "\n" << src;
    return std::move(r.items);
}

}  // namespace tovu::viz
