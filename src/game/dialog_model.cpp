/*
 * Turns text into word ids, trains a network to predict the next id from a fixed window of earlier
 * ones, and picks replies word by word from its output. Learning only stores id sequences;
 * training then grows the embeddings and network to match the vocabulary before running over those
 * sequences, and generation answers an empty string until a network exists. Ids 0 to 3 belong to
 * the special words, and the code uses those numbers directly. Shuffles, new embeddings and
 * sampling draw from one generator state, so the order of calls affects results.
 */
#include "game/dialog_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::game {

// An id is the word's position in the list, so words may only be appended: moving or removing one
// would change the meaning of stored sequences, embedding rows and network outputs. A known word
// keeps its first id.
std::uint32_t Vocab::add(const std::string& word) {
    if (auto it = index.find(word); it != index.end()) return it->second;
    const auto id = static_cast<std::uint32_t>(words.size());
    words.push_back(word);
    index[word] = id;
    return id;
}

std::optional<std::uint32_t> Vocab::get(const std::string& word) const {
    if (auto it = index.find(word); it != index.end()) return it->second;
    return std::nullopt;
}

std::string Vocab::decode(const std::vector<std::uint32_t>& ids) const {
    std::string out;
    for (std::uint32_t id : ids)
        if (id < words.size()) out += words[id];
    return out;
}

// The decoder moves i past each character, and re-encoding that character gives the lookup key. In
// a vocabulary that starts with the special words, the fallback 0 is also the id of "<pad>".
std::vector<std::uint32_t> Vocab::encode_chars(std::string_view text) const {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        std::string one;
        text::utf8_append(one, text::utf8_decode(text, i));
        out.push_back(get(one).value_or(0));
    }
    return out;
}

namespace {

bool is_alnum_char(char32_t c) { return text::is_unicode_alphabetic(c) || text::is_unicode_numeric(c); }

bool is_special(const std::string& w) { return w == "<pad>" || w == "<bos>" || w == "<eos>" || w == "<unk>"; }

}  // namespace

// Splitting at white space comes first so that a special word can be recognised before punctuation
// is cut off. "Hi, <EOS>" gives "hi", "," and "<eos>", but "a<eos>" gives "a", "<", "eos" and ">",
// because the marker does not stand alone.
std::vector<std::string> dialog_tokenize(std::string_view text) {
    std::vector<std::string> tokens;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = text::utf8_decode(text, i);
        if (text::is_unicode_space(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // word gathers in it.
            word.clear();
        } else {
            word.append(text.substr(start, i - start));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    for (std::string& w : words) {
        // ASCII lowering has to come before the special-word test, or "<EOS>" would be split up;
        // other letters are lowered later, character by character.
        for (char& ch : w)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (is_special(w)) {
            tokens.push_back(w);
            continue;
        }
        std::string current;
        for (std::size_t i = 0; i < w.size();) {
            const std::size_t start = i;
            const char32_t c = text::utf8_decode(w, i);
            const std::string_view raw = std::string_view(w).substr(start, i - start);
            if (c == U'\'' || is_alnum_char(c)) {
                current += text::utf8_to_lower(raw);
            } else {
                if (!current.empty()) tokens.push_back(std::move(current));
                current.clear();
                tokens.emplace_back(raw);
            }
        }
        if (!current.empty()) tokens.push_back(std::move(current));
    }
    return tokens;
}

// The ids of "hi", ",", "you" and "!" read "hi, you!". The spacing of the original text is not
// stored, so it cannot be restored exactly.
std::string dialog_detokenize(const Vocab& vocab, const std::vector<std::uint32_t>& ids) {
    std::string out;
    for (std::uint32_t id : ids) {
        // Mixing a stored word with a temporary makes the whole expression a temporary, so known
        // words are copied too; the const reference keeps it alive for this pass.
        const std::string& w = id < vocab.words.size() ? vocab.words[id] : std::string("<unk>");
        bool alnum = false;
        for (std::size_t i = 0; i < w.size() && !alnum;) alnum = is_alnum_char(text::utf8_decode(w, i));
        if (alnum && !out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// The order of these words fixes their ids: "<pad>" 0, "<bos>" 1, "<eos>" 2 and "<unk>" 3. Other
// methods use 0, 2 and 3 as bare numbers, so reordering the list would break them.
DialogModel::DialogModel(std::uint64_t context, std::uint64_t dim, std::uint64_t hidden, std::uint64_t seed)
    : context_(context), dim_(dim), hidden_(hidden), seed_(seed), rng_(seed ^ 0x9E3779B9AEEB7AC4ull) {
    for (const char* w : {"<pad>", "<bos>", "<eos>", "<unk>"}) vocab_.add(w);
}

// One SplitMix64 step: the state advances by a constant and a scrambled copy is returned. It
// depends on unsigned arithmetic wrapping at 64 bits.
std::uint64_t DialogModel::draw() {
    rng_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = rng_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 to
// 16777215/16777216 and never reaches 1.
float DialogModel::uniform() { return static_cast<float>(draw() >> 40) * (1.0f / 16777216.0f); }

// Adds words and a sequence but leaves embeddings and network alone until the next training. Text
// without tokens stores nothing.
void DialogModel::learn(std::string_view text) {
    const std::vector<std::string> tokens = dialog_tokenize(text);
    if (tokens.empty()) return;
    std::vector<std::uint32_t> ids;
    ids.reserve(tokens.size() + 1);
    for (const std::string& t : tokens) ids.push_back(vocab_.add(t));
    // The closing "<eos>" is a target too, which is how the network learns where a reply ends.
    ids.push_back(2);
    sequences_.push_back(std::move(ids));
}

// Each window position owns a slice of dim_ values: with dim_ 4, the second id fills x[4] to x[7].
// An id without an embedding row, such as a word learned since the last training, leaves its slice
// at zero.
std::vector<float> DialogModel::input_of(const std::vector<std::uint32_t>& window) const {
    std::vector<float> x(window.size() * dim_, 0.0f);
    for (std::size_t k = 0; k < window.size(); ++k) {
        const std::uint64_t t = window[k];
        if ((t + 1) * dim_ > embeddings_.size()) continue;
        std::copy_n(embeddings_.begin() + static_cast<std::ptrdiff_t>(t * dim_), dim_,
                    x.begin() + static_cast<std::ptrdiff_t>(k * dim_));
    }
    return x;
}

namespace {

// Softmax. Subtracting the largest value first keeps every exponent at or below 0, so large finite
// inputs cannot overflow: 1000 and 1001 become about 0.27 and 0.73. A NaN input makes the sum NaN,
// the s > 0 test fails and the values stay undivided.
std::vector<float> word_probabilities(std::vector<float> x, float temperature) {
    if (temperature != 1.0f)
        for (float& v : x) v /= temperature;
    float m = -std::numeric_limits<float>::infinity();
    for (float v : x)
        if (v > m) m = v;
    float s = 0;
    for (float& v : x) {
        v = std::exp(v - m);
        s += v;
    }
    if (s > 0)
        for (float& v : x) v /= s;
    return x;
}

void slide(std::vector<std::uint32_t>& window, std::uint32_t id) {
    if (window.empty()) return;
    window.erase(window.begin());
    window.push_back(id);
}

}  // namespace

// Each factor is bounded before the product, so the multiplication stays within 2^40 and cannot
// wrap. Context 0 counts as 1, matching window_size. A context of 1024 with dim 1024 just fits;
// 1025 does not.
bool DialogModel::sizes_fit(std::uint64_t context, std::uint64_t dim, std::uint64_t hidden) {
    constexpr std::uint64_t kMax = std::uint64_t{1} << 20;
    return context <= kMax && dim <= kMax && hidden <= kMax && std::max<std::uint64_t>(context, 1) * dim <= kMax;
}

float DialogModel::train(std::uint64_t epochs, float rate) {
    const std::uint64_t n = vocab_.words.size();
    // Dividing the limit avoids overflow in n * dim_, and returning here leaves embeddings and
    // network as they were.
    if (dim_ != 0 && n > kMaxEmbeddingValues / dim_) return 0.0f;
    if (embeddings_.size() < n * dim_) {
        // Only rows for new words are filled, so trained rows keep their values. Row 0 stays zero,
        // which makes padding contribute nothing to the input.
        const std::uint64_t first = dim_ == 0 ? 0 : embeddings_.size() / dim_;
        embeddings_.resize(n * dim_, 0.0f);
        for (std::uint64_t r = first; r < n; ++r) {
            if (r == 0) continue;
            for (std::uint64_t j = 0; j < dim_; ++j) embeddings_[r * dim_ + j] = (2.0f * uniform() - 1.0f) * 0.1f;
        }
    }
    const std::uint64_t inputs = window_size() * dim_;
    // The output layer has one value per word, so a grown vocabulary needs a new network. Its
    // earlier weights are dropped, while the embeddings carry over.
    if (!network_ || network_vocab_ != n) {
        network_.emplace(inputs, seed_);
        network_->add_layer(hidden_, Activation::Relu);
        network_->add_layer(n, Activation::Identity);
        network_vocab_ = n;
    }
    struct Example {
        std::vector<std::uint32_t> window;
        std::uint32_t target;
    };
    std::vector<Example> examples;
    for (const auto& seq : sequences_) {
        // Each word becomes a target for the words before it. With a window of 2, the sequence 7,
        // 9, 2 gives (0, 0) to 7, (0, 7) to 9 and (7, 9) to 2.
        std::vector<std::uint32_t> window(window_size(), 0);
        for (std::uint32_t t : seq) {
            examples.push_back({window, t});
            slide(window, t);
        }
    }
    if (examples.empty()) return 0.0f;
    float total = 0;
    for (std::uint64_t e = 0; e < std::max<std::uint64_t>(epochs, 1); ++e) {
        total = 0;
        // A Fisher-Yates shuffle, done again each epoch on the order the last one left.
        for (std::size_t i = examples.size(); i >= 2; --i) std::swap(examples[i - 1], examples[draw() % i]);
        for (const Example& ex : examples) {
            const std::vector<float> input = input_of(ex.window);
            const std::vector<std::vector<float>> trace = network_->trace(input);
            std::vector<float> p = word_probabilities(trace.back(), 1.0f);
            // A network read from a file may have fewer outputs than words:
            // such targets teach nothing.
            if (ex.target >= p.size()) continue;
            // The floor keeps the logarithm finite for a zero probability, limiting one example's
            // loss to about 20.7.
            total -= std::log(std::max(p[ex.target], 1e-9f));
            // Probability minus 1 at the target is the gradient of the loss before softmax, which
            // is why the last layer is Identity. With target 1, {0.2, 0.7, 0.1} becomes {0.2,
            // -0.3, 0.1}.
            p[ex.target] -= 1.0f;
            const std::vector<float> g = network_->backprop(trace, std::move(p), rate);
            // The gradient has the input's layout, so slice k adjusts the embedding of the word at
            // position k. A word found twice in the window is adjusted twice; padding is skipped
            // to keep row 0 at zero.
            for (std::size_t k = 0; k < ex.window.size(); ++k) {
                const std::uint64_t c = ex.window[k];
                if (c == 0 || (c + 1) * dim_ > embeddings_.size()) continue;
                for (std::uint64_t j = 0; j < dim_ && k * dim_ + j < g.size(); ++j)
                    embeddings_[c * dim_ + j] -= g[k * dim_ + j] * rate;
            }
        }
    }
    return total / static_cast<float>(examples.size());
}

// A short prompt is padded with 0 on the left, and a long one keeps only its last words. max_words
// limits picks rather than printed words, since special words use up a step without appearing; 0
// counts as 1.
std::string DialogModel::generate(std::string_view prompt, std::uint64_t max_words, float temperature) {
    if (!network_) return {};
    std::vector<std::uint32_t> window(window_size(), 0);
    for (const std::string& t : dialog_tokenize(prompt)) slide(window, vocab_.get(t).value_or(3));
    std::vector<std::uint32_t> reply;
    for (std::uint64_t step = 0; step < std::max<std::uint64_t>(max_words, 1); ++step) {
        const std::vector<float> y = network_->forward(input_of(window));
        if (y.empty()) break;
        std::uint32_t w = 0;
        // Written as a negation so that a NaN temperature also takes the largest output instead of
        // sampling.
        if (!(temperature > 0.0f)) {
            // The last of equal largest values; NaN outputs are passed over.
            float best = -std::numeric_limits<float>::infinity();
            bool any = false;
            for (std::size_t i = 0; i < y.size(); ++i)
                if (y[i] >= best) best = y[i], w = static_cast<std::uint32_t>(i), any = true;
            if (!any) break;
        } else {
            const std::vector<float> p = word_probabilities(y, temperature);
            std::vector<std::uint32_t> order(p.size());
            std::iota(order.begin(), order.end(), 0u);
            // NaN ranks as -1, below every real probability; comparing raw NaN would break the
            // ordering that the sort requires.
            auto key = [&](std::uint32_t i) { return std::isnan(p[i]) ? -1.0f : p[i]; };
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) > key(b); });
            const std::size_t cap = std::min<std::size_t>(p.size(), 40);
            std::vector<std::uint32_t> taken;
            float running = 0;
            // Candidates are taken from the most likely down until they cover 0.9 or number 40.
            // From 0.6, 0.25, 0.1 and 0.05 the first three are taken, for a total of 0.95; a draw
            // of 0.7 gives threshold 0.665, which the second one reaches.
            for (std::uint32_t i : order) {
                if (taken.size() >= cap) break;
                taken.push_back(i);
                running += key(i);
                if (running >= 0.9f) break;
            }
            float v = 0;
            for (std::uint32_t i : taken) v += key(i);
            if (!(v > 0)) {
                w = order.front();
            } else {
                const float threshold = v * uniform();
                float sum = 0;
                // The last candidate is the default in case rounding keeps the sum just below the
                // threshold.
                w = taken.back();
                for (std::uint32_t i : taken) {
                    sum += key(i);
                    if (sum >= threshold) {
                        w = i;
                        break;
                    }
                }
            }
        }
        // "<eos>" ends the reply unprinted. Ids 0, 1 and 3 are left out of the reply but still
        // enter the window, so they influence the next pick.
        if (w == 2) break;
        if (w >= 4) reply.push_back(w);
        slide(window, w);
    }
    return dialog_detokenize(vocab_, reply);
}

namespace {

// Lowest byte first whatever the machine's byte order: 258 is written as 2, 1, 0, 0.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The position never passes the end, so the subtraction cannot wrap. Comparing a length with the
// bytes left, rather than adding it to the position, keeps a huge length from overflowing. A
// failed read does not move the position.
struct ByteReader {
    std::string_view b;
    std::size_t at = 0;
    bool u32(std::uint32_t& v) {
        if (b.size() - at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        at += 4;
        return true;
    }
    bool take(std::uint64_t n, std::string_view& out) {
        if (b.size() - at < n) return false;
        out = b.substr(at, n);
        at += n;
        return true;
    }
};

}  // namespace

// Text and number blocks are preceded by their counts, and a network length of 0 means none.
// Learned sequences, seed and generator state are not written, so a loaded model needs new learn
// calls before training has examples.
std::string DialogModel::save() const {
    std::string out = "TLM1";
    put_u32(out, static_cast<std::uint32_t>(context_));
    put_u32(out, static_cast<std::uint32_t>(dim_));
    put_u32(out, static_cast<std::uint32_t>(hidden_));
    put_u32(out, static_cast<std::uint32_t>(vocab_.words.size()));
    for (const std::string& w : vocab_.words) {
        put_u32(out, static_cast<std::uint32_t>(w.size()));
        out += w;
    }
    put_u32(out, static_cast<std::uint32_t>(embeddings_.size()));
    for (float f : embeddings_) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put_u32(out, bits);
    }
    if (network_) {
        const std::string net = network_->to_tnn1();
        put_u32(out, static_cast<std::uint32_t>(net.size()));
        out += net;
    } else {
        put_u32(out, 0);
    }
    return out;
}

std::optional<DialogModel> DialogModel::load(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "TLM1") return std::nullopt;
    ByteReader r{bytes, 4};
    std::uint32_t context = 0, dim = 0, hidden = 0, n = 0;
    if (!r.u32(context) || !r.u32(dim) || !r.u32(hidden) || !r.u32(n)) return std::nullopt;
    if (!sizes_fit(context, dim, hidden)) return std::nullopt;
    DialogModel m(context, dim, hidden, 1);
    // The file carries its own full word list, so the constructor's special words are dropped
    // first. Words are appended directly because add would merge duplicates and shift later ids
    // away from their file positions.
    m.vocab_ = Vocab{};
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t len = 0;
        std::string_view w;
        if (!r.u32(len) || !r.take(len, w) || !text::utf8_valid(w)) return std::nullopt;
        m.vocab_.words.emplace_back(w);
        m.vocab_.index[std::string(w)] = i;
    }
    std::uint32_t f = 0;
    std::string_view values;
    // Widening before the multiplication matters: a count of 2^30 times 4 would wrap to 0 in 32
    // bits. The embeddings are resized only once their bytes are known to be present.
    if (!r.u32(f) || !r.take(std::uint64_t{f} * 4, values)) return std::nullopt;
    m.embeddings_.resize(f);
    for (std::uint32_t i = 0; i < f; ++i) {
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(values[4 * i + k])) << (8 * k);
        std::memcpy(&m.embeddings_[i], &bits, 4);
    }
    std::uint32_t b = 0;
    if (!r.u32(b)) return std::nullopt;
    if (b != 0) {
        std::string_view net;
        if (!r.take(b, net)) return std::nullopt;
        m.network_ = DenseNet::from_tnn1(net);
    }
    // Marks the network as matching the loaded word list, so training continues with its weights
    // until new words are learned.
    m.network_vocab_ = n;
    m.rng_ = 0x9E3779B97F4A7C14ull;
    return m;
}

}  // namespace tovu::game
