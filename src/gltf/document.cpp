/*
 * Lookups that accept null and answer null, zero or nullopt, so calls can be nested:
 * element(member(&doc, "nodes"), 3) needs no check in between.
 */
#include "gltf/document.h"

namespace tovu::gltf {

const Value* member(const Value* v, std::string_view key) {
    if (v == nullptr || !v->is_object()) return nullptr;
    return v->find(key);
}

const Value* element(const Value* v, std::uint64_t i) {
    if (v == nullptr || !v->is_array() || i >= v->items().size()) return nullptr;
    // The pointer leads into the document's own storage and must not outlive it or a change to
    // that array.
    return &v->items()[static_cast<std::size_t>(i)];
}

std::uint64_t array_size(const Value* v) { return v != nullptr && v->is_array() ? v->items().size() : 0; }

std::optional<std::uint64_t> index_of(const Value* v) {
    if (v == nullptr || !v->is_number() || v->had_fraction()) return std::nullopt;
    if (v->number_token().kind != json::NumberToken::Unsigned) return std::nullopt;
    return v->number_token().u;
}

std::optional<double> number_of(const Value* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->as_double();
}

const std::string* string_of(const Value* v) {
    return v != nullptr && v->is_string() ? &v->as_string() : nullptr;
}

}  // namespace tovu::gltf
