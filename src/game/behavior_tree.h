// Behaviour trees written in a small text language, fed numeric facts and
// ticked to choose an action.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::game {

struct BtNode {
    enum class Kind : std::uint8_t { Selector, Sequence, Parallel, Not, Condition, Action };
    Kind kind = Kind::Action;
    std::vector<std::uint32_t> children;  // each below this node's own index
    std::string name;                     // fact or action name
    std::uint8_t op = 0;                  // > < >= <= = !=
    float threshold = 0;
};

class BehaviorTree {
public:
    // Nesting deeper than this is refused so parsing and ticking stay
    // within a small stack.
    static constexpr int kMaxDepth = 200;

    // The tree the text describes, or nothing when it is not a valid tree.
    static std::optional<BehaviorTree> parse(std::string_view text);

    void set_fact(const std::string& name, float value) { facts_[name] = value; }
    float fact(const std::string& name) const;
    // Walks the tree from the root; answers the last action reached.
    const std::string& tick();
    const std::string& action() const { return action_; }
    bool status() const { return status_; }

private:
    bool tick_node(std::uint32_t index);

    std::vector<BtNode> nodes_;
    std::map<std::string, float, std::less<>> facts_;
    std::string action_;
    bool status_ = false;
};

}  // namespace tovu::game
