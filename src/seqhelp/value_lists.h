// Number and text lists as the value lists workstation commands return. A
// value is any type with the factories `num(double)` and `str(std::string)`
// (the workstation's command values); each element becomes one value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovu::seqhelp {

template <class V>
void indices_as_values(std::span<const std::uint64_t> values, std::vector<V>& out) {
    for (const std::uint64_t v : values) out.push_back(V::num(static_cast<double>(v)));
}
template <class V>
void u32s_as_values(std::span<const std::uint32_t> values, std::vector<V>& out) {
    for (const std::uint32_t v : values) out.push_back(V::num(static_cast<double>(v)));
}
template <class V>
void f64s_as_values(std::vector<double> values, std::vector<V>& out) {
    for (const double v : values) out.push_back(V::num(v));
}
// Two texts per pair, first then second.
template <class V>
void text_pairs_as_values(std::vector<std::pair<std::string, std::string>> pairs, std::vector<V>& out) {
    for (auto& [a, b] : pairs) {
        out.push_back(V::str(std::move(a)));
        out.push_back(V::str(std::move(b)));
    }
}
// Copies of the names (`name`) of the first n entries, fewer when the list
// is shorter.
template <class V, class E>
void first_names_as_values(std::span<const E> entries, std::size_t n, std::vector<V>& out) {
    for (std::size_t i = 0; i < entries.size() && i < n; ++i) out.push_back(V::str(std::string(entries[i].name)));
}

}  // namespace tovu::seqhelp
