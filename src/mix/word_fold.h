// Words chosen by users or language models are compared whole after
// trimming white space at both ends and lower-casing.
#pragma once

#include <string>
#include <string_view>

namespace tovu::mix {

std::string fold_word(std::string_view word);

}  // namespace tovu::mix
