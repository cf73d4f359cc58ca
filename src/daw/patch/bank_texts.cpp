/*
 * Returns the bank constants of the included .inc file as views, which own nothing.
 */
#include "daw/patch/bank_texts.h"

#include "daw/bank_texts.inc"

namespace tovu::daw {

std::string_view gm_bank_text() { return kGmBankText; }
std::string_view zarad_bank_text() { return kZaradBankText; }
std::string_view razuv_bank_text() { return kRazuvBankText; }

}  // namespace tovu::daw
