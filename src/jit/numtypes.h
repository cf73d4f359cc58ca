// Which locals of each function always hold a number or always hold a
// boolean, proved over the whole program before translation. Number locals
// live as plain doubles in compiled code and their operators need no tag
// test; boolean locals branch with one compare.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "mir/mir.h"

namespace tovu::jit {

struct NumericTypes {
    // Per function name, a flag per local (locals past the end are neither).
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::vector<char>> numbers;
    std::vector<std::vector<char>> bools;

    bool is_number(const std::string& fn, mir::LocalId l) const;
    bool is_bool(const std::string& fn, mir::LocalId l) const;
    bool operand_is_number(const std::string& fn, const mir::MirOperand& o) const;
    bool operand_is_bool(const std::string& fn, const mir::MirOperand& o) const;
};

// `compiled` names the functions that run as native code: only their
// results count as numbers at call sites (the others run on the
// interpreter).
// `result_maybe_unset` names functions whose result may stay unit: their
// result is never a number.
// `number_builtins` names functions outside the program whose every call by
// name gives a number; `item_builtins` those that give their first argument
// with one more item or one item replaced, by the index of the argument
// that becomes the item (JitOptions tells more).
NumericTypes infer_numeric_types(const mir::MirProgram& program, const std::set<std::string>& compiled,
                                 const std::set<std::string>& result_maybe_unset = {},
                                 const std::set<std::string>& number_builtins = {},
                                 const std::map<std::string, std::size_t>& item_builtins = {});

}  // namespace tovu::jit
