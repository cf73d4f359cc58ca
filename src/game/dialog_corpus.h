// Dialog corpus text ("# Tovu Dialog Standard v1"): metadata lines,
// conversations opened by "=" lines and "role: text" messages; and chat
// transcripts in a plain and a ChatML layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::game {

class DialogModel;

struct CorpusMessage {
    std::string role, text;
};
struct CorpusDialog {
    std::vector<CorpusMessage> messages;
    std::optional<std::string> title;
};
struct DialogCorpus {
    std::vector<std::pair<std::string, std::string>> meta;
    std::vector<CorpusDialog> dialogs;
};

DialogCorpus dialog_corpus_parse(std::string_view text);
std::string dialog_corpus_export(const DialogCorpus& c);
// The messages' texts joined with " <eos> ".
std::string corpus_dialog_text(const CorpusDialog& d);
std::vector<std::string> dialog_corpus_dialog_texts(const DialogCorpus& c);
std::vector<std::string> dialog_corpus_texts(const DialogCorpus& c);
std::size_t dialog_corpus_message_count(const DialogCorpus& c);
std::optional<std::string> dialog_corpus_meta_get(const DialogCorpus& c, std::string_view key);
// Learns each conversation as one text; answers how many.
std::size_t dialog_learn_all(DialogModel& model, const DialogCorpus& c);

enum class ChatRole { System, User, Assistant };
struct ChatMessage {
    std::string content;
    ChatRole role = ChatRole::User;
};
std::string chat_format_plain(const std::vector<ChatMessage>& messages);
std::string chat_format_chatml(const std::vector<ChatMessage>& messages);

}  // namespace tovu::game
