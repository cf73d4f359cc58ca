// The import prompt that asks a model for the role of every part of an
// imported song, and the two worked examples (made-up songs with the replies
// expected for them) that show a model the form of its answer.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "assist/import_song.h"

namespace tovu::assist {

std::string build_import_prompt(std::string_view file_name, const ImportSong& song);

struct ImportExample {
    std::string prompt;
    std::string reply;
};
ImportExample import_example_dubstep();
ImportExample import_example_house();

// The dubstep example for the genre words the patch generator knows
// (compared exactly), the house example for any other.
ImportExample import_example_for(std::string_view genre);

}  // namespace tovu::assist
