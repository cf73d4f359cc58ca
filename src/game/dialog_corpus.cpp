/*
 * Reads and writes a line-based text format for dialogs, and flattens dialogs into plain strings
 * for a model to learn from. Parsing builds a DialogCorpus of metadata pairs and dialogs, which
 * the other corpus functions read without changing. The two chat formatters work on a separate
 * message list and do not touch a corpus.
 */
#include "game/dialog_corpus.h"

#include "game/dialog_model.h"
#include "text/text_case.h"

namespace tovu::game {

// Tries each line as metadata, then as a dialog start, then as a message, and last as a
// continuation; the order matters because the first three may all contain a colon. Lines that fit
// nowhere are skipped, so parsing never reports an error.
DialogCorpus dialog_corpus_parse(std::string_view text) {
    DialogCorpus c;
    // The dialog being read, when `is_open`.
    CorpusDialog open;
    bool is_open = false;
    auto start = [&] {
        open = CorpusDialog{};
        is_open = true;
    };
    // Moving leaves open with unspecified contents, so start must reset it before it is filled
    // again.
    auto close = [&] {
        if (is_open) c.dialogs.push_back(std::move(open));
        is_open = false;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Cuts at the first # anywhere in the line, so message text cannot contain one.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = text::utf8_trim(line);
        if (line.empty()) continue;
        if (line.starts_with("@meta")) {
            const std::string_view rest = line.substr(5);
            const std::size_t colon = rest.find(':');
            // Only the first colon separates, so a value may hold colons itself: "@meta time:
            // 10:30" gives key "time" and value "10:30".
            if (colon == std::string_view::npos) continue;
            c.meta.emplace_back(text::utf8_trim(rest.substr(0, colon)), text::utf8_trim(rest.substr(colon + 1)));
            continue;
        }
        if (line.starts_with("=")) {
            close();
            start();
            const std::string_view title = text::utf8_trim(line.substr(1));
            // A bare "=" still starts a new dialog but leaves its title unset.
            if (!title.empty()) open.title = std::string(title);
            continue;
        }
        // Any remaining line with a colon is a new message, even if meant as a continuation:
        // "note: wait" becomes role "note" with text "wait".
        if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Messages before any "=" line open an untitled dialog.
            if (!is_open) start();
            open.messages.push_back(
                {std::string(text::utf8_trim(line.substr(0, colon))), std::string(text::utf8_trim(line.substr(colon + 1)))});
            continue;
        }
        // A line without a colon extends the last message after one space; with no message to
        // extend it is dropped.
        if (is_open && !open.messages.empty()) {
            open.messages.back().text += ' ';
            open.messages.back().text += line;
        }
    }
    // No line marks the end of a dialog, so the last one is stored here.
    close();
    return c;
}

std::string dialog_corpus_export(const DialogCorpus& c) {
    std::string out = "# Tovu Dialog Standard v1\n";
    for (const auto& [k, v] : c.meta) out += "@meta " + k + ": " + v + "\n";
    for (const CorpusDialog& d : c.dialogs) {
        out += "\n";
        out += d.title ? "= " + *d.title + "\n" : std::string("=\n");
        for (const CorpusMessage& m : d.messages) out += m.role + ": " + m.text + "\n";
    }
    return out;
}

// The marker goes between messages only: "hi" and "there" give "hi <eos> there", and a single
// message has none.
std::string corpus_dialog_text(const CorpusDialog& d) {
    std::string out;
    for (std::size_t i = 0; i < d.messages.size(); ++i) {
        if (i > 0) out += " <eos> ";
        out += d.messages[i].text;
    }
    return out;
}

std::vector<std::string> dialog_corpus_dialog_texts(const DialogCorpus& c) {
    std::vector<std::string> out;
    for (const CorpusDialog& d : c.dialogs) {
        std::string t = corpus_dialog_text(d);
        // Dialogs without any text are left out, so positions here need not match those in
        // c.dialogs.
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> dialog_corpus_texts(const DialogCorpus& c) {
    std::vector<std::string> out;
    for (const CorpusDialog& d : c.dialogs)
        for (const CorpusMessage& m : d.messages) out.push_back(m.text);
    return out;
}

std::size_t dialog_corpus_message_count(const DialogCorpus& c) {
    std::size_t n = 0;
    for (const CorpusDialog& d : c.dialogs) n += d.messages.size();
    return n;
}

// The key must match exactly, and the first entry wins when a key is repeated.
std::optional<std::string> dialog_corpus_meta_get(const DialogCorpus& c, std::string_view key) {
    for (const auto& [k, v] : c.meta)
        if (k == key) return v;
    return std::nullopt;
}

// Answers how many texts were learned, which is below the dialog count when some dialogs were
// empty.
std::size_t dialog_learn_all(DialogModel& model, const DialogCorpus& c) {
    const std::vector<std::string> texts = dialog_corpus_dialog_texts(c);
    for (const std::string& t : texts) model.learn(t);
    return texts.size();
}

namespace {

const char* role_name(ChatRole r) {
    switch (r) {
        case ChatRole::System: return "system";
        case ChatRole::Assistant: return "assistant";
        default: return "user";
    }
}

}  // namespace

std::string chat_format_plain(const std::vector<ChatMessage>& messages) {
    std::string out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) out += '\n';
        out += role_name(messages[i].role);
        out += ": " + messages[i].content;
    }
    return out;
}

// Each message is closed by its end marker, with a newline between messages but none after the
// last; no turn is left open for a reply.
std::string chat_format_chatml(const std::vector<ChatMessage>& messages) {
    std::string out;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) out += '\n';
        out += "<|im_start|>";
        out += role_name(messages[i].role);
        out += "\n" + messages[i].content + "\n<|im_end|>";
    }
    return out;
}

}  // namespace tovu::game
