// A switch that reaches one block whatever its operand becomes a Goto; the
// operand's truth is read without effects, so nothing is lost.
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

class UniformSwitch final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        for (auto& b : f.blocks) {
            if (!b.terminator || b.terminator->kind != MirTerminator::Switch) continue;
            MirTerminator& t = *b.terminator;
            bool uniform = true;
            for (const auto& p : t.targets) uniform &= p.second == t.default_target;
            if (!uniform) continue;
            MirTerminator g = MirTerminator::go_to(t.default_target);
            g.span = t.span;
            t = std::move(g);
            changed = true;
        }
        return changed;
    }
};

}  // namespace

const MirPass& uniform_switch_pass() {
    static const UniformSwitch pass;
    return pass;
}

}  // namespace tovu::mir
