/*
 * Trims white space from both ends, then lower-cases what is left.
 */
#include "mix/word_fold.h"

#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::mix {

std::string fold_word(std::string_view word) { return text::ascii_lower(text::utf8_trim(word)); }

}  // namespace tovu::mix
