// Role and genre words of the import assistant and the readers of a model's
// import reply and genre reply.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::assist {

const std::array<std::string_view, 30>& import_role_words();
const std::array<std::string_view, 22>& import_genre_words();
// The word lists joined with ", ".
std::string import_roles_text();
std::string import_genres_text();

struct ImportReply {
    std::string style;
    std::vector<std::pair<std::uint64_t, std::string>> roles;
    std::vector<std::pair<std::uint64_t, std::string>> samples;
};

ImportReply parse_import_reply(std::string_view reply);
// The text between the first two double quotes after the first `key`.
std::optional<std::string_view> reply_key_text(std::string_view text, std::string_view key);
std::optional<std::string_view> parse_genre_reply(std::string_view reply);

}  // namespace tovu::assist
