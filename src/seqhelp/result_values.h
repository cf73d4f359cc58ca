// Name and score lists and lane names turned into the workstation values a
// command returns (values made with Value::str and Value::num).
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace tovu::seqhelp {

// round(score x 100) / 100, halves away from zero.
inline double score_hundredths(double score) { return std::round(score * 100.0) / 100.0; }

// A text value of each of the first n names of (score, name) pairs.
template <class Pairs, class Value>
void names_as_values(const Pairs& pairs, std::size_t n, std::vector<Value>& out) {
    std::size_t i = 0;
    for (const auto& p : pairs) {
        if (i++ >= n) break;
        out.push_back(Value::str(p.second));
    }
}

// The name as a text value, then the score to two decimals as a number.
template <class Value>
void name_and_score_values(const std::string& name, double score, std::vector<Value>& out) {
    out.push_back(Value::str(name));
    out.push_back(Value::num(score_hundredths(score)));
}
template <class Pairs, class Value>
void names_and_scores_as_values(const Pairs& pairs, std::vector<Value>& out) {
    for (const auto& p : pairs) name_and_score_values(p.second, p.first, out);
}

// The parameter name of each automation lane, as a text value.
template <class Lanes, class Value>
void auto_lane_name_values(const Lanes& lanes, std::vector<Value>& out) {
    for (const auto& l : lanes) out.push_back(Value::str(l.param));
}

}  // namespace tovu::seqhelp
