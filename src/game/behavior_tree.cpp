/*
 * Parses a small text language into a behaviour tree and evaluates it against named facts. Text is
 * split into tokens, and a recursive parser appends nodes to a flat array in which children are
 * referred to by index. A child is stored before its parent, so the root is the last node, and
 * tick starts there. Each tick walks the tree afresh and reports the name of the last action it
 * reached.
 */
#include "game/behavior_tree.h"

#include <cmath>
#include <cstdlib>


namespace tovu::game {

namespace {

// Tests for white space at byte i and sets len to its size in bytes; len is left alone when the
// answer is false.
bool is_space_at(std::string_view s, std::size_t i, std::size_t& len) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        len = 1;
        return true;
    }
    // The Unicode white space beyond ASCII: U+0085, U+00A0, U+1680,
    // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
    const std::string_view rest = s.substr(i);
    static constexpr std::string_view kSpaces[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80"};
    for (std::string_view sp : kSpaces)
        if (rest.starts_with(sp)) {
            len = sp.size();
            return true;
        }
    // U+2000 to U+200A are encoded as E2 80 80 to E2 80 8A, so one range test on the third byte
    // covers them all.
    if (rest.size() >= 3 && rest[0] == '\xE2' && rest[1] == '\x80' && static_cast<unsigned char>(rest[2]) >= 0x80 &&
        static_cast<unsigned char>(rest[2]) <= 0x8A) {
        len = 3;
        return true;
    }
    return false;
}

// Braces are tokens even without spaces around them, so "selector{!run}" gives four tokens.
// Operators are not split off: "?hp < 5" gives three tokens but "?hp<5" only one, which the parser
// then refuses as a condition unless an operator and a number follow.
std::vector<std::string> bt_tokens(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::string cur;
        auto flush = [&] {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        };
        for (std::size_t i = 0; i < line.size();) {
            std::size_t len = 0;
            if (is_space_at(line, i, len)) {
                flush();
                i += len;
            } else if (line[i] == '{' || line[i] == '}') {
                flush();
                out.emplace_back(1, line[i]);
                ++i;
            } else {
                cur += line[i++];
            }
        }
        flush();
        start = end + 1;
    }
    return out;
}

// The numbers returned here are the cases of bt_compare, so the two must change together.
std::optional<std::uint8_t> bt_operator(std::string_view t) {
    if (t == ">") return 0;
    if (t == "<") return 1;
    if (t == ">=") return 2;
    if (t == "<=") return 3;
    if (t == "=" || t == "==") return 4;
    if (t == "!=" || t == "<>") return 5;
    return std::nullopt;
}

std::optional<float> bt_number(const std::string& t) {
    if (t.empty()) return std::nullopt;
    const char* begin = t.c_str();
    // strtof also takes hexadecimal numbers and "nan(...)"; neither is a
    // decimal threshold.
    if (t.find_first_of("xX(") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    // The whole token must be consumed, so "5hp" is refused rather than read as 5.
    if (end != begin + t.size()) return std::nullopt;
    return v;
}

class BtParser {
public:
    BtParser(std::vector<std::string> tokens, std::vector<BtNode>& nodes) : tokens_(std::move(tokens)), nodes_(nodes) {}
    bool done() const { return pos_ == tokens_.size(); }

    // Parses one node with everything below it and returns its index. "selector { ?hp < 5 !run }"
    // stores the condition at 0, the action at 1 and the selector at 2 with children 0 and 1.
    // Nodes are built in a local and linked by index because the recursion grows nodes_, which can
    // move its elements.
    std::optional<std::uint32_t> node(int depth) {
        if (depth > BehaviorTree::kMaxDepth || pos_ >= tokens_.size()) return std::nullopt;
        const std::string& tok = tokens_[pos_++];
        BtNode n;
        if (tok == "not") {
            auto child = node(depth + 1);
            if (!child) return std::nullopt;
            n.kind = BtNode::Kind::Not;
            n.children.push_back(*child);
        } else if (tok == "selector" || tok == "sequence" || tok == "parallel") {
            n.kind = tok == "selector" ? BtNode::Kind::Selector
                     : tok == "sequence" ? BtNode::Kind::Sequence
                                         : BtNode::Kind::Parallel;
            if (pos_ >= tokens_.size() || tokens_[pos_] != "{") return std::nullopt;
            ++pos_;
            for (;;) {
                if (pos_ >= tokens_.size()) return std::nullopt;
                if (tokens_[pos_] == "}") {
                    ++pos_;
                    break;
                }
                auto child = node(depth + 1);
                if (!child) return std::nullopt;
                n.children.push_back(*child);
            }
        } else if (tok.starts_with("!")) {
            n.kind = BtNode::Kind::Action;
            n.name = tok.substr(1);
        } else if (tok.starts_with("?")) {
            n.kind = BtNode::Kind::Condition;
            n.name = tok.substr(1);
            // A condition needs two more tokens, the operator and the threshold, so both positions
            // are checked before either is read.
            if (pos_ + 1 >= tokens_.size()) return std::nullopt;
            auto op = bt_operator(tokens_[pos_]);
            auto value = bt_number(tokens_[pos_ + 1]);
            if (!op || !value) return std::nullopt;
            pos_ += 2;
            n.op = *op;
            n.threshold = *value;
        } else {
            return std::nullopt;
        }
        nodes_.push_back(std::move(n));
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }

private:
    std::vector<std::string> tokens_;
    std::size_t pos_ = 0;
    std::vector<BtNode>& nodes_;
};

bool bt_compare(float v, std::uint8_t op, float t) {
    // A NaN on either side makes every operator false, including "!=".
    if (std::isnan(v) || std::isnan(t)) return false;
    // An absolute tolerance: two different floats of 1 or more are at least this far apart, so it
    // only merges neighbours when smaller values are involved.
    constexpr float kEps = 1.1920929e-7f;
    switch (op) {
        case 0: return v > t;
        case 1: return v < t;
        case 2: return v >= t;
        case 3: return v <= t;
        case 4: return std::fabs(v - t) < kEps;
        default: return std::fabs(v - t) >= kEps;
    }
}

}  // namespace

std::optional<BehaviorTree> BehaviorTree::parse(std::string_view text) {
    BehaviorTree tree;
    BtParser parser(bt_tokens(text), tree.nodes_);
    // done() is asked after the root has been parsed, so leftover tokens such as a second root
    // fail the parse. Empty text fails in node, which means a parsed tree has at least one node.
    if (!parser.node(0) || !parser.done()) return std::nullopt;
    return tree;
}

float BehaviorTree::fact(const std::string& name) const {
    auto it = facts_.find(name);
    // A fact that was never set reads as 0, so "?ammo > 0" fails and "?ammo < 1" holds until it is
    // given a value.
    return it == facts_.end() ? 0.0f : it->second;
}

bool BehaviorTree::tick_node(std::uint32_t index) {
    const BtNode& n = nodes_[index];
    switch (n.kind) {
        case BtNode::Kind::Selector:
            for (std::uint32_t c : n.children)
                if (tick_node(c)) return true;
            return false;
        case BtNode::Kind::Sequence:
            for (std::uint32_t c : n.children)
                if (!tick_node(c)) return false;
            return true;
        case BtNode::Kind::Parallel: {
            bool all = true;
            // The child is ticked on the left of &&, so the remaining children still run after one
            // has failed.
            for (std::uint32_t c : n.children) all = tick_node(c) && all;
            return all;
        }
        case BtNode::Kind::Not: return !tick_node(n.children[0]);
        case BtNode::Kind::Condition: return bt_compare(fact(n.name), n.op, n.threshold);
        // An action always succeeds and overwrites the previous name: "sequence { !aim !fire }"
        // leaves "fire". The name stays even if a parent later fails or is negated.
        case BtNode::Kind::Action: action_ = n.name; return true;
    }
    return false;
}

// The returned reference is to the tree's own string, which the next tick overwrites. It is empty
// when no action was reached.
const std::string& BehaviorTree::tick() {
    action_.clear();
    status_ = tick_node(static_cast<std::uint32_t>(nodes_.size() - 1));
    return action_;
}

}  // namespace tovu::game
