// Readers that turn a request in plain words, or a language model's JSON
// reply, into the key/value pairs the part spec reader takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compose/part_spec.h"

namespace tovu::compose {

SpecPairs read_prompt_words(std::string_view text);
// Keys at any depth, in text order, lower-cased and mapped onto spec keys;
// string, number-like and string-list values only.
SpecPairs parse_part_spec_text(std::string_view text);
// "high register", "middle register", "low-middle register", "low register";
// the notes must not be empty.
std::string register_phrase(const std::vector<music::TheoryNote>& notes);

}  // namespace tovu::compose
