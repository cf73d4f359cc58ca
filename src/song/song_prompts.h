// The texts a tovu program sends a language model to have a song planned:
// the system text with the role glossary, and the request with the
// description, a lyrics note and the empty plan to fill in.
#pragma once

#include <string>
#include <string_view>

namespace tovu::song {

std::string_view role_glossary();
std::string song_model_system();
std::string song_model_prompt(std::string_view description, std::string_view lyrics);

}  // namespace tovu::song
