// The small next-word dialog model: a word list, one embedding per word and
// a dense network that predicts the next word from the last few; its TLM1
// file form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/dense_net.h"

namespace tovu::game {

struct Vocab {
    std::vector<std::string> words;
    std::unordered_map<std::string, std::uint32_t> index;

    std::uint32_t add(const std::string& word);
    std::optional<std::uint32_t> get(const std::string& word) const;
    // The words of the ids run together; ids past the list are skipped.
    std::string decode(const std::vector<std::uint32_t>& ids) const;
    // One id per character: its one-character word, else 0.
    std::vector<std::uint32_t> encode_chars(std::string_view text) const;
};

// Words split at white space, ASCII-lowered; "<pad>", "<bos>", "<eos>" and
// "<unk>" stay whole; letters, digits and apostrophes gather (fully
// lower-cased) and any other character is a token of its own.
std::vector<std::string> dialog_tokenize(std::string_view text);
// Words with a letter or digit get a space before them (except the first);
// others attach to what came before. Unknown ids read "<unk>".
std::string dialog_detokenize(const Vocab& vocab, const std::vector<std::uint32_t>& ids);

class DialogModel {
public:
    DialogModel(std::uint64_t context, std::uint64_t dim, std::uint64_t hidden, std::uint64_t seed);

    void learn(std::string_view text);
    // Mean loss of the last epoch (0 with nothing learned).
    float train(std::uint64_t epochs, float rate);
    std::string generate(std::string_view prompt, std::uint64_t max_words, float temperature);

    std::string save() const;
    // Nothing for bytes that are not a whole TLM1 file, or whose sizes do
    // not fit (see sizes_fit).
    static std::optional<DialogModel> load(std::string_view bytes);

    // A context window's input (context x dim) and the hidden layer within
    // what a model may hold, so training and replies cannot exhaust memory.
    static bool sizes_fit(std::uint64_t context, std::uint64_t dim, std::uint64_t hidden);
    // Most embedding values a model grows to; past it training does nothing.
    static constexpr std::uint64_t kMaxEmbeddingValues = std::uint64_t{1} << 26;

    const Vocab& vocab() const { return vocab_; }
    const std::vector<float>& embeddings() const { return embeddings_; }
    const std::vector<std::vector<std::uint32_t>>& sequences() const { return sequences_; }
    bool has_network() const { return network_.has_value(); }
    const DenseNet* network() const { return network_ ? &*network_ : nullptr; }

private:
    std::uint64_t draw();
    float uniform();
    std::vector<float> input_of(const std::vector<std::uint32_t>& window) const;
    std::uint64_t window_size() const { return context_ == 0 ? 1 : context_; }

    Vocab vocab_;
    std::vector<float> embeddings_;
    std::vector<std::vector<std::uint32_t>> sequences_;
    std::optional<DenseNet> network_;
    std::uint64_t context_, dim_, hidden_, seed_;
    std::uint64_t network_vocab_ = 0;
    std::uint64_t rng_;
};

}  // namespace tovu::game
