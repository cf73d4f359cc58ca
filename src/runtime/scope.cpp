#include "runtime/scope.h"

#include <unordered_map>
#include <unordered_set>

namespace tovu::runtime {

namespace {
constexpr std::size_t kOwnLimit = 24;     // own bindings before they are frozen
constexpr std::uint32_t kMaxDepth = 8;    // frozen frames before the chain is merged
constexpr std::size_t kIndexFrom = 12;    // frames this large get a hash index
}  // namespace

struct ScopeFrame {
    std::shared_ptr<const ScopeFrame> parent;
    std::vector<std::pair<std::string, Value>> entries;  // names unique within a frame
    std::unordered_map<std::string_view, std::size_t> index;
    std::uint32_t depth = 1;

    void build_index() {
        if (entries.size() < kIndexFrom) return;
        index.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    }
    const Value* find(std::string_view name) const {
        if (!index.empty()) {
            auto it = index.find(name);
            return it == index.end() ? nullptr : &entries[it->second].second;
        }
        for (const auto& e : entries)
            if (e.first == name) return &e.second;
        return nullptr;
    }
};

namespace {

// Collects the bindings of frames [from, stop) innermost first, skipping
// names already seen.
void gather(const ScopeFrame* from, const ScopeFrame* stop, std::unordered_set<std::string_view>& seen,
            std::vector<std::pair<std::string, Value>>& out) {
    for (const ScopeFrame* f = from; f != stop; f = f->parent.get()) {
        for (const auto& e : f->entries)
            if (seen.insert(e.first).second) out.push_back(e);
    }
}

std::shared_ptr<const ScopeFrame> make_frame(std::shared_ptr<const ScopeFrame> parent,
                                             std::vector<std::pair<std::string, Value>> entries) {
    auto f = std::make_shared<ScopeFrame>();
    f->depth = parent ? parent->depth + 1 : 1;
    f->parent = std::move(parent);
    f->entries = std::move(entries);
    f->build_index();
    return f;
}

// Keeps lookups short: merges the frames above the bottom one into a single
// frame, or the whole chain when the upper part has grown comparable to the
// bottom. The cost is paid once per several copies and stays bounded by the
// number of names written recently, not by the scope's size.
std::shared_ptr<const ScopeFrame> merged_frames(std::shared_ptr<const ScopeFrame> top) {
    const ScopeFrame* bottom = top.get();
    std::size_t upper = 0;
    while (bottom->parent) {
        upper += bottom->entries.size();
        bottom = bottom->parent.get();
    }
    std::unordered_set<std::string_view> seen;
    std::vector<std::pair<std::string, Value>> merged;
    if (upper * 2 < bottom->entries.size()) {
        gather(top.get(), bottom, seen, merged);
        // the bottom frame is shared as the parent of the merged frame
        std::shared_ptr<const ScopeFrame> base = top;
        while (base->parent) base = base->parent;
        return make_frame(std::move(base), std::move(merged));
    }
    gather(top.get(), nullptr, seen, merged);
    return make_frame(nullptr, std::move(merged));
}

}  // namespace

Scope::~Scope() = default;

Scope Scope::from_bindings(std::vector<std::pair<std::string, Value>> bindings) {
    Scope s;
    if (!bindings.empty()) s.parent_ = make_frame(nullptr, std::move(bindings));
    return s;
}

void Scope::freeze() {
    if (own_.empty()) return;
    parent_ = make_frame(std::move(parent_), std::move(own_));
    own_.clear();
    if (parent_->depth > kMaxDepth) parent_ = merged_frames(std::move(parent_));
}

Scope Scope::snapshot() {
    freeze();
    Scope s;
    s.parent_ = parent_;
    return s;
}

Scope Scope::snapshot_const() const {
    Scope s;
    s.parent_ = parent_;
    s.own_ = own_;
    return s;
}

const Value* Scope::find(std::string_view name) const {
    for (auto it = own_.rbegin(); it != own_.rend(); ++it)
        if (it->first == name) return &it->second;
    for (const ScopeFrame* f = parent_.get(); f; f = f->parent.get())
        if (const Value* v = f->find(name)) return v;
    return nullptr;
}

Value* Scope::find_own(std::string_view name) {
    for (auto it = own_.rbegin(); it != own_.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

void Scope::set(std::string_view name, Value v) {
    top_level_epoch_ = 0;
    if (Value* slot = find_own(name)) {
        *slot = std::move(v);
        return;
    }
    own_.emplace_back(std::string(name), std::move(v));
    if (own_.size() > kOwnLimit) freeze();
}

bool Scope::take_own(std::string_view name, Value& out) {
    for (std::size_t i = own_.size(); i-- > 0;) {
        if (own_[i].first == name) {
            out = std::move(own_[i].second);
            own_.erase(own_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool Scope::empty() const { return own_.empty() && !parent_; }

void Scope::for_each(const std::function<void(const std::string&, const Value&)>& fn) const {
    std::unordered_set<std::string_view> seen;
    for (auto it = own_.rbegin(); it != own_.rend(); ++it)
        if (seen.insert(it->first).second) fn(it->first, it->second);
    for (const ScopeFrame* f = parent_.get(); f; f = f->parent.get())
        for (const auto& e : f->entries)
            if (seen.insert(e.first).second) fn(e.first, e.second);
}

}  // namespace tovu::runtime
