// Reshaping and lookup steps over records: parts of pairs kept or swapped,
// items wrapped with a name, records picked by position or by an inclusive
// range, counts. They move fields without interpreting them; a step that
// takes its list by value consumes it and releases what it drops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovu::seqhelp {

// The second text of each pair; the first texts are released.
std::vector<std::string> second_texts(std::vector<std::pair<std::string, std::string>> pairs);

// The plain reshaping family: one member of each pair, the parts swapped,
// each item paired with a copy of a name, and records cut into two lists.
template <class A, class B>
std::vector<B> second_members(std::vector<std::pair<A, B>> pairs) {
    std::vector<B> out;
    out.reserve(pairs.size());
    for (auto& p : pairs) out.push_back(std::move(p.second));
    return out;
}
template <class A, class B>
std::vector<A> first_members(std::vector<std::pair<A, B>> pairs) {
    std::vector<A> out;
    out.reserve(pairs.size());
    for (auto& p : pairs) out.push_back(std::move(p.first));
    return out;
}
template <class V>
std::vector<std::pair<V, std::string>> texts_last(std::vector<std::pair<std::string, V>> records) {
    std::vector<std::pair<V, std::string>> out;
    out.reserve(records.size());
    for (auto& r : records) out.emplace_back(std::move(r.second), std::move(r.first));
    return out;
}
template <class T>
std::vector<std::pair<T, std::string>> items_with_name(std::span<const T> items, std::string_view name) {
    std::vector<std::pair<T, std::string>> out;
    out.reserve(items.size());
    for (const T& item : items) out.emplace_back(item, std::string(name));
    return out;
}
template <class A, class B>
void split_pairs(std::span<const std::pair<A, B>> pairs, std::vector<A>& fronts, std::vector<B>& backs) {
    for (const auto& p : pairs) {
        fronts.push_back(p.first);
        backs.push_back(p.second);
    }
}

// Each note as a note event, the variant whose first alternative is a note.
template <class Event, class Note>
std::vector<Event> notes_as_events(std::span<const Note> notes) {
    std::vector<Event> out;
    out.reserve(notes.size());
    for (const Note& n : notes) out.emplace_back(std::in_place_index<0>, n);
    return out;
}

// Copies of the records at the positions; a position past the end is
// passed over.
template <class R>
std::vector<R> records_at_positions(std::span<const std::size_t> positions, std::span<const R> records) {
    std::vector<R> out;
    out.reserve(positions.size());
    for (const std::size_t p : positions)
        if (p < records.size()) out.push_back(records[p]);
    return out;
}

// The first entry with low <= value <= high (entries carry `low` and `high`).
template <class E>
std::optional<E> first_entry_covering(std::vector<E> entries, std::uint64_t value) {
    for (E& e : entries)
        if (e.low <= value && value <= e.high) return std::move(e);
    return std::nullopt;
}

// (captured, the field of the entry at the position), or none past the end.
template <class V, class E, class F>
std::optional<std::pair<V, F>> value_with_entry_field(std::size_t position, const V& captured,
                                                      std::span<const E> entries, F E::*field) {
    if (position >= entries.size()) return std::nullopt;
    return std::make_pair(captured, entries[position].*field);
}

template <class R>
std::vector<R> records_with_nonzero_count(std::vector<R> records, std::uint32_t R::*count) {
    std::erase_if(records, [&](const R& r) { return r.*count == 0; });
    return records;
}

// The positions smaller than the list's length.
std::vector<std::size_t> valid_positions(std::vector<std::size_t> positions, std::size_t length);
// The count plus the number of items whose third byte is below 120.
std::uint64_t count_low_third_byte(std::span<const std::array<std::uint8_t, 3>> items, std::uint64_t count);
// The count plus the sum of the flag bytes.
std::uint64_t count_set_flags(std::span<const std::uint8_t> flags, std::uint64_t count);

}  // namespace tovu::seqhelp
