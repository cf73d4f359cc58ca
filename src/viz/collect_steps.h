// Collection steps the visualisers' documents are assembled from: the
// declaration lines of a module and the corners of a regular polygon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viz/ast_summary.h"

namespace tovu::viz {

// "◇ name = text" per declaration, in order.
std::vector<std::string> astviz_collect_lines(const std::vector<DeclSummary>& decls);
// "◇ name=text" per declaration, in order.
std::vector<std::string> astviz_collect_lines_2(const std::vector<DeclSummary>& decls);
// The corners i in [begin, end) of a regular polygon of n corners, corner i
// at angle rotation - pi/2 + i*2pi/n, each "x,y" with two decimals.
std::vector<std::string> astviz_collect_points(float rotation, std::uint32_t n, float cx, float radius, float cy,
                                               std::uint32_t begin, std::uint32_t end);

}  // namespace tovu::viz
