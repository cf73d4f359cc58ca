// The fields compiled code reads of a form after the form lets go of one
// of them (JitRuntime::field_take, JitRuntime::field_let_go), kept per
// site with what the last let go found: every form of those names has
// them all, so the next form of the same names is let go of its field at
// the place found, with no name compared.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovu::jit {

struct FieldKeeps {
    explicit FieldKeeps(std::vector<std::string> fields) : names(std::move(fields)) {}
    std::vector<std::string> names;
    // runtime::let_go_of_field's word: the form's names (low 48 bits) and
    // the field's place among its values (top 16), or 0. One word, so that
    // a thread reading it while another writes it never sees one form's
    // names with another's place.
    std::atomic<std::uint64_t> found{0};
};

}  // namespace tovu::jit
