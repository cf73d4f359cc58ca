// The peer manager: on every tick it fluffs expired embargoes, dials the
// configured peers and fills the outbound slots from the anchors, the seeds
// and the peer table, one outbound connection per net group; on the save
// period it refreshes the anchors and saves the peer database.
#include <algorithm>
#include <thread>
#include <unordered_set>

#include "p2p/node_shared.h"
#include "p2p/random_draw.h"

namespace tovu::p2p {

namespace {

// The wait between ticks is cut into naps of at most this length, so a stop request is noticed
// quickly even when the tick is long.
constexpr auto kManagerLongestSleep = std::chrono::milliseconds(20);
constexpr std::size_t kManagerMaxPending = 8;
constexpr int kManagerDialsPerTick = 2;
// With fewer known peers than this, the seeds join the candidates.
constexpr std::size_t kManagerSeedBelow = 8;
constexpr std::size_t kManagerAnchors = 2;

struct DialCandidate {
    std::string text;
    PeerAddr target;
    std::optional<std::vector<std::uint8_t>> expected;
    bool configured = false;
};

// Copies taken at the start of a tick, each under its own lock, so that eligibility can be judged
// while holding the database lock alone. The groups and the outbound count leave out configured
// peers.
struct TickView {
    std::unordered_set<std::string> connected;
    std::unordered_set<std::string> groups;
    std::uint64_t outbound = 0;
    decltype(NodeShared::pending_dials) pending;
    decltype(NodeShared::self_addresses) self;
    std::chrono::steady_clock::time_point now;
};

std::optional<std::vector<std::uint8_t>> manager_seed_identity(const NodeShared& n, const std::string& text) {
    for (const SeedRecord& s : n.seeds)
        if (s.text == text) return s.identity;
    return std::nullopt;
}

// Called with the database lock held.
bool manager_eligible(const NodeShared& n, const TickView& v, const std::string& text, const PeerAddr& a) {
    // The first ban names one address with its port, the second a whole host on any port.
    if (peerdb_is_banned(n.db, "addr:" + text)) return false;
    if (a.kind == PeerAddrKind::Ip && ip_is_routable(a) && peerdb_is_banned(n.db, "ip:" + ip_text(a))) return false;
    if (v.self.count(text) || v.connected.count(text) || v.pending.count(text)) return false;
    return peerdb_dial_due(n.db, text, v.now);
}

void manager_spawn_dial(const NodeRef& node, DialCandidate c) {
    NodeShared& n = *node;
    {
        std::lock_guard lock(n.pending_mu);
        // The entry goes in before the thread exists, so the address already counts as pending
        // when the dial runs. A configured peer is marked as taking no outbound slot.
        n.pending_dials[c.text] = PendingDial{peer_address_net_group(c.target), !c.configured};
    }
    const std::string key = c.text;
    auto req = std::make_shared<DialRequest>(DialRequest{c.text, c.target, std::move(c.expected), c.configured});
    const bool started = node_spawn_counted(node, "qv-net-dial", [req](LiveThread live) {
        dial_thread(std::move(live), std::move(*req));
    });
    // With no thread to carry out the dial, the entry has to go, or the address would stay
    // ineligible.
    if (!started) {
        std::lock_guard lock(n.pending_mu);
        n.pending_dials.erase(key);
    }
}

}  // namespace

// Chooses the longest-standing outbound connections that are not configured peers. With a minimum
// age of one hour, ages of 3, 5 and 2 hours give the 5 and 3 hour peers as anchors.
void manager_refresh_anchors(NodeShared& n) {
    std::vector<std::pair<std::chrono::nanoseconds, std::string>> aged;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(n.peers_mu);
        for (auto& [pid, c] : n.peers) {
            if (c->inbound || c->configured_peer || !c->dialled) continue;
            const auto age = now - c->connected_at;
            if (age >= n.tuning.anchor_min_age()) aged.emplace_back(age, *c->dialled);
        }
    }
    // When no connection is old enough, the previous anchors are kept instead of being replaced by
    // an empty list.
    if (aged.empty()) return;
    std::stable_sort(aged.begin(), aged.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> anchors;
    for (std::size_t i = 0; i < aged.size() && i < kManagerAnchors; ++i) anchors.push_back(aged[i].second);
    std::lock_guard lock(n.db_mu);
    n.db.anchors = std::move(anchors);
}

namespace {

void manager_save(NodeShared& n) {
    // The refresh locks db_mu itself, so it has to finish before the lock below is taken;
    // std::mutex cannot be locked twice by one thread.
    manager_refresh_anchors(n);
    std::lock_guard lock(n.db_mu);
    peerdb_save(n.db);
}

}  // namespace

void node_manager_tick(const NodeRef& node) {
    NodeShared& n = *node;
    std::vector<EmbargoEntry> expired;
    {
        std::lock_guard lock(n.dandelion_mu);
        expired = dandelion_take_expired(n.dandelion, std::chrono::steady_clock::now());
    }
    // The expired entries were taken out under the lock and are sent after it is released, so
    // broadcasting does not hold up other users of the embargo state. No peer is excluded.
    for (const EmbargoEntry& e : expired) node_broadcast_shared(n, e.kind, e.payload, std::nullopt);

    TickView v;
    v.now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(n.peers_mu);
        for (auto& [pid, c] : n.peers) {
            // Configured peers are recorded here too, before the filter below, so that an address
            // already connected is not dialled again.
            if (c->dialled) v.connected.insert(*c->dialled);
            if (c->inbound || c->configured_peer) continue;
            v.groups.insert(c->net_group);
            ++v.outbound;
        }
    }
    {
        std::lock_guard lock(n.pending_mu);
        v.pending = n.pending_dials;
    }
    // Dials still under way reserve their slot and net group like finished connections; otherwise
    // slow dials would let later ticks overfill the slots.
    for (auto& [text, p] : v.pending) {
        if (!p.takes_outbound_slot) continue;
        v.groups.insert(p.net_group);
        ++v.outbound;
    }
    // Unlike the outbound count, this one includes configured dials.
    std::size_t in_progress = v.pending.size();
    {
        std::lock_guard lock(n.self_mu);
        v.self = n.self_addresses;
    }

    std::vector<DialCandidate> configured;
    {
        // Eligibility needs the database lock, but the dials start only after it is released.
        std::lock_guard lock(n.db_mu);
        for (const auto& [text, addr] : n.configured)
            if (manager_eligible(n, v, text, addr)) configured.push_back({text, addr, std::nullopt, true});
    }
    // Configured peers go first and are held back only by the cap on pending dials, not by the
    // outbound limit or the net group rule. Reaching the cap ends the whole tick.
    for (DialCandidate& c : configured) {
        if (in_progress >= kManagerMaxPending) return;
        c.expected = manager_seed_identity(n, c.text);
        manager_spawn_dial(node, std::move(c));
        ++in_progress;
    }
    if (v.outbound >= n.max_outbound) return;

    std::vector<DialCandidate> candidates;
    {
        std::lock_guard lock(n.db_mu);
        // The order of insertion is the order of preference: anchors, then seeds, then the peer
        // table.
        for (const std::string& t : n.db.anchors)
            if (auto a = peer_address_parse(t)) candidates.push_back({t, *a, std::nullopt, false});
        // Seeds are also used when nothing outbound is connected or pending, however many peers
        // the table holds.
        if (n.db.peers.size() < kManagerSeedBelow || v.outbound == 0) {
            std::vector<const SeedRecord*> seeds;
            for (const SeedRecord& s : n.seeds) seeds.push_back(&s);
            random_shuffle(seeds);
            for (const SeedRecord* s : seeds) candidates.push_back({s->text, s->addr, s->identity, false});
        }
        std::vector<const PeerRecord*> records;
        for (const auto& [key, rec] : n.db.peers) records.push_back(&rec);
        // The shuffle must come before the stable sort. Peers that have succeeded before come
        // first, with the random order kept inside both halves: if A and B have and C and D have
        // not, B, A, D, C is possible but D never precedes A.
        random_shuffle(records);
        std::stable_sort(records.begin(), records.end(), [](const PeerRecord* a, const PeerRecord* b) {
            return (a->last_success != 0) > (b->last_success != 0);
        });
        for (const PeerRecord* r : records) candidates.push_back({peer_address_to_text(r->addr), r->addr, std::nullopt, false});
        // Onion targets are dropped when there is no proxy to reach them through.
        std::erase_if(candidates, [&](const DialCandidate& c) {
            return !manager_eligible(n, v, c.text, c.target) || (!n.proxy && c.target.kind == PeerAddrKind::Onion);
        });
    }
    if (in_progress >= kManagerMaxPending) return;
    std::unordered_set<std::string> tried;
    int dials = 0;
    for (DialCandidate& c : candidates) {
        if (v.outbound >= n.max_outbound) break;
        const std::string group = peer_address_net_group(c.target);
        if (v.groups.count(group)) continue;
        if (!tried.insert(c.text).second) continue;
        const bool is_configured = std::any_of(n.configured.begin(), n.configured.end(),
                                               [&](const auto& p) { return p.first == c.text; });
        // Addresses from the configured list are left to the pass above, which dials them without
        // using a slot.
        if (is_configured) continue;
        v.groups.insert(group);
        // An anchor or table entry may also be a seed, and then the seed's identity is expected of
        // it as well.
        if (!c.expected) c.expected = manager_seed_identity(n, c.text);
        manager_spawn_dial(node, std::move(c));
        // The dial just started is not yet in the count. With 7 under way it is the eighth, so the
        // loop ends; with 6 the count moves to 7 and one more may start.
        if (in_progress >= kManagerMaxPending - 1) break;
        ++in_progress;
        ++v.outbound;
        if (++dials == kManagerDialsPerTick) break;
    }
}

// Waits a full tick before the first round of work. A stop during the wait skips the tick and goes
// straight to the final save.
void node_manager_loop(NodeRef node) {
    NodeShared& n = *node;
    auto last_save = std::chrono::steady_clock::now();
    while (!n.stopping.load()) {
        const auto deadline = std::chrono::steady_clock::now() + n.tuning.manager_tick();
        while (std::chrono::steady_clock::now() < deadline && !n.stopping.load())
            std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(n.tuning.manager_tick(), kManagerLongestSleep));
        if (n.stopping.load()) break;
        node_manager_tick(node);
        if (std::chrono::steady_clock::now() - last_save >= n.tuning.save_period()) {
            manager_save(n);
            // The period is measured from the end of the save, so a slow save does not make the
            // next one due sooner.
            last_save = std::chrono::steady_clock::now();
        }
    }
    manager_save(n);
}

}  // namespace tovu::p2p
