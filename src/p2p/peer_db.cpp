/*
 * Holds the peer, ban, anchor and dial back-off tables and moves the first three between memory
 * and text files. peerdb_load cuts each file into lines and fields and skips what does not parse;
 * later calls change the PeerDb in place until peerdb_save writes it out. Entries enter and leave
 * db.peers through peerdb_put_peer and peerdb_erase_peer, which keep group_counts in step. Bans
 * use the wall clock because they outlive a run, dial waits the steady clock. No lock is taken
 * here, so callers sharing a PeerDb must hold their own.
 */
#include "p2p/peer_db.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "p2p/random_draw.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::p2p {

namespace {

namespace fs = std::filesystem;

std::string peerdb_path(const PeerDb& db, const char* name) { return (fs::path(db.data_dir) / name).string(); }

// At most the first 4 MiB, with ill-formed UTF-8 repaired.
// Only a regular file is read: a pipe in its place is never waited on.
std::string peerdb_read_capped(const std::string& path) {
    platform::RegularFile f = platform::open_regular_file(path);
    if (f.fd < 0) return {};
    std::string raw(kPeerDbReadCap, '\0');
    std::size_t got = 0;
    // A read may return less than asked, so it is repeated until the buffer is full. End of file
    // and a read error both stop the loop, and the bytes got so far are still used.
    while (got < raw.size()) {
        const ssize_t n = ::read(f.fd, raw.data() + got, raw.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(f.fd);
    raw.resize(got);
    return text::utf8_lossy(raw);
}

// The views point into content, which must outlive them. A trailing newline adds no empty last
// line.
std::vector<std::string_view> peerdb_lines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t nl = content.find('\n', start);
        if (nl == std::string_view::npos) nl = content.size();
        lines.push_back(content.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Splits on runs of Unicode white space and stops at `want` fields, so text after the last wanted
// one is ignored. A short line gives fewer fields, which callers must check.
std::vector<std::string_view> peerdb_fields(std::string_view line, std::size_t want) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    std::size_t field_start = std::string_view::npos;
    while (i < line.size() && out.size() < want) {
        const std::size_t at = i;
        const bool space = text::is_unicode_space(text::utf8_decode(line, i));
        if (space && field_start != std::string_view::npos) {
            out.push_back(line.substr(field_start, at - field_start));
            field_start = std::string_view::npos;
        } else if (!space && field_start == std::string_view::npos) {
            field_start = at;
        }
    }
    if (field_start != std::string_view::npos && out.size() < want) out.push_back(line.substr(field_start));
    return out;
}

// Unsigned decimal with an optional leading "+", no larger than `limit`.
bool peerdb_parse_unsigned(std::string_view s, std::uint64_t limit, std::uint64_t& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so v cannot wrap. With limit 4294967295 and v 429496729,
        // digit 5 passes because (limit - 5) / 10 is 429496729, while digit 6 gives 429496728 and
        // fails. limit must be at least 9, or limit - d would itself wrap.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// Equal sizes count as proof that the counts are current. A record's addr must therefore not be
// changed in place: the size would stay the same and no rebuild would follow.
void peerdb_index(PeerDb& db) {
    if (db.group_indexed == db.peers.size()) return;
    db.group_counts.clear();
    for (const auto& [key, rec] : db.peers) ++db.group_counts[peer_address_net_group(rec.addr)];
    db.group_indexed = db.peers.size();
}

void peerdb_put_peer(PeerDb& db, PeerRecord rec) {
    peerdb_index(db);
    std::string key = peer_address_to_text(rec.addr);
    auto it = db.peers.find(key);
    if (it != db.peers.end()) {
        // The old record's group is counted down while its address is still there to compute it
        // from.
        auto g = db.group_counts.find(peer_address_net_group(it->second.addr));
        if (g != db.group_counts.end() && --g->second == 0) db.group_counts.erase(g);
        it->second = std::move(rec);
    } else {
        it = db.peers.emplace(std::move(key), std::move(rec)).first;
        ++db.group_indexed;
    }
    ++db.group_counts[peer_address_net_group(it->second.addr)];
}

void peerdb_erase_peer(PeerDb& db, std::map<std::string, PeerRecord>::iterator it) {
    peerdb_index(db);
    // The group is computed from the record, so this must come before the erase.
    auto g = db.group_counts.find(peer_address_net_group(it->second.addr));
    if (g != db.group_counts.end() && --g->second == 0) db.group_counts.erase(g);
    db.peers.erase(it);
    --db.group_indexed;
}

void peerdb_write(const std::string& path, const std::string& content) {
    platform::write_file_atomic(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

void peerdb_load_peers(PeerDb& db) {
    const std::string path = peerdb_path(db, "peers.dat");
    const std::string content = peerdb_read_capped(path);
    for (std::string_view line : peerdb_lines(content)) {
        auto f = peerdb_fields(line, 3);
        if (f.size() < 3) continue;
        auto addr = peer_address_parse(f[0]);
        std::uint64_t last = 0, failures = 0;
        if (!addr || !peerdb_parse_unsigned(f[1], std::numeric_limits<std::uint64_t>::max(), last) ||
            !peerdb_parse_unsigned(f[2], std::numeric_limits<std::uint32_t>::max(), failures))
            continue;
        // Once the table is full, the remaining lines are passed over. Until then a repeated
        // address replaces the earlier record, as its key is rebuilt from the parsed address.
        if (db.peers.size() >= kPeerDbMaxPeers) continue;
        peerdb_put_peer(db, PeerRecord{*addr, last, static_cast<std::uint32_t>(failures)});
    }
}

void peerdb_load_bans(PeerDb& db) {
    const std::string path = peerdb_path(db, "bans.dat");
    const std::string content = peerdb_read_capped(path);
    const std::uint64_t now = unix_now_seconds();
    for (std::string_view line : peerdb_lines(content)) {
        auto f = peerdb_fields(line, 2);
        std::uint64_t expiry = 0;
        if (f.size() < 2 || !peerdb_parse_unsigned(f[1], std::numeric_limits<std::uint64_t>::max(), expiry) ||
            f[0].size() > kPeerDbMaxBanKey)
            continue;
        // A ban that expires this very second is already over, as in peerdb_is_banned.
        if (expiry <= now || db.bans.size() >= kPeerDbMaxBans) continue;
        db.bans[std::string(f[0])] = expiry;
    }
}

void peerdb_load_anchors(PeerDb& db) {
    const std::string path = peerdb_path(db, "anchors.dat");
    const std::string content = peerdb_read_capped(path);
    for (std::string_view line : peerdb_lines(content)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto addr = peer_address_parse(text::utf8_trim(line))) db.anchors.push_back(peer_address_to_text(*addr));
    }
}

}  // namespace

std::uint64_t unix_now_seconds() {
    const auto d = std::chrono::system_clock::now().time_since_epoch();
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    // A clock set before 1970 counts as 0; the cast alone would turn the negative value into a
    // huge one.
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

PeerDb peerdb_load(const std::string& data_dir) {
    PeerDb db;
    db.data_dir = data_dir;
    std::error_code ec;
    // With ec, a folder that cannot be made does not throw; the loaders then find no files and
    // leave the tables empty.
    fs::create_directories(data_dir, ec);
    peerdb_load_peers(db);
    peerdb_load_bans(db);
    peerdb_load_anchors(db);
    return db;
}

void peerdb_save(const PeerDb& db) {
    std::string peers;
    for (const auto& [key, rec] : db.peers)
        peers += key + " " + std::to_string(rec.last_success) + " " + std::to_string(rec.failures) + "\n";
    peerdb_write(peerdb_path(db, "peers.dat"), peers);

    const std::uint64_t now = unix_now_seconds();
    std::string bans;
    for (const auto& [key, expiry] : db.bans)
        if (expiry > now) bans += key + " " + std::to_string(expiry) + "\n";
    peerdb_write(peerdb_path(db, "bans.dat"), bans);

    std::string anchors;
    // Loading keeps every anchor that parses, so the limit of two is applied here, to the first
    // ones in the vector.
    for (std::size_t i = 0; i < db.anchors.size() && i < kPeerDbSavedAnchors; ++i) anchors += db.anchors[i] + "\n";
    peerdb_write(peerdb_path(db, "anchors.dat"), anchors);
}

std::chrono::milliseconds peerdb_backoff_delay(std::uint32_t failures, std::chrono::milliseconds base,
                                               std::chrono::milliseconds max) {
    // 0 failures count as 1 and more than 16 as 16, so the shift lies in 0..15. A base of 1000 ms
    // with 4 failures gives shift 3 and 8000 ms, before the limit of `max`.
    const unsigned shift = std::min<std::uint32_t>(std::max<std::uint32_t>(failures, 1), 16) - 1;
    const auto b = std::max<std::chrono::milliseconds::rep>(base.count(), 0);
    const auto top = std::numeric_limits<std::chrono::milliseconds::rep>::max();
    // Saturates where the shift would overflow.
    const auto delay = b > (top >> shift) ? top : b << shift;
    return std::min(std::chrono::milliseconds(delay), max);
}

// Two counters move here: the one in backoff sets the wait and ends with the run, the one in the
// peer record is saved. The address must be the canonical text, since that is the key of db.peers.
void peerdb_note_dial_failure(PeerDb& db, const std::string& address, std::chrono::milliseconds base,
                              std::chrono::milliseconds max) {
    std::uint32_t failures = 1;
    if (auto it = db.backoff.find(address); it != db.backoff.end())
        failures = it->second.failures == std::numeric_limits<std::uint32_t>::max() ? it->second.failures
                                                                                    : it->second.failures + 1;
    const auto delay = peerdb_backoff_delay(failures, base, max);
    const auto now = std::chrono::steady_clock::now();
    // now + delay could pass the clock's last time point, so a wait that long is pinned to it.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - now);
    db.backoff[address] = DialBackoff{delay >= room ? std::chrono::steady_clock::time_point::max() : now + delay, failures};
    if (auto it = db.peers.find(address); it != db.peers.end()) {
        PeerRecord& rec = it->second;
        if (rec.failures != std::numeric_limits<std::uint32_t>::max()) ++rec.failures;
        // A peer never reached is dropped at its tenth failure; one reached before stays whatever
        // its count. The backoff entry remains, so learning the address again does not shorten the
        // wait.
        if (rec.failures >= 10 && rec.last_success == 0) peerdb_erase_peer(db, it);
    }
}

void peerdb_note_dial_success(PeerDb& db, const std::string& address) {
    db.backoff.erase(address);
    if (auto it = db.peers.find(address); it != db.peers.end()) {
        // A nonzero last_success also keeps the record from being dropped after ten failures or
        // evicted by peerdb_add_learned.
        it->second.last_success = unix_now_seconds();
        it->second.failures = 0;
    }
}

bool peerdb_dial_due(const PeerDb& db, const std::string& address, std::chrono::steady_clock::time_point now) {
    auto it = db.backoff.find(address);
    return it == db.backoff.end() || now >= it->second.retry_at;
}

std::vector<std::string> peerdb_sample_addresses(const PeerDb& db, std::size_t max, bool allow_local) {
    std::vector<std::string> out;
    for (const auto& [key, rec] : db.peers)
        if (rec.addr.kind == PeerAddrKind::Ip && (allow_local || ip_is_routable(rec.addr))) out.push_back(key);
    // Shuffling before the cut draws from the whole table; otherwise the first keys in map order
    // would be returned each time.
    random_shuffle(out);
    if (out.size() > max) out.resize(max);
    return out;
}

// An address already held keeps its record and gives false.
bool peerdb_add_learned(PeerDb& db, PeerAddr addr) {
    const std::string key = peer_address_to_text(addr);
    if (db.peers.count(key)) return false;
    peerdb_index(db);
    auto g = db.group_counts.find(peer_address_net_group(addr));
    // With 32 addresses of one IPv4 /16 held, a 33rd is refused even if the table has room.
    if (g != db.group_counts.end() && g->second >= kPeerDbMaxGroup) return false;
    if (db.peers.size() >= kPeerDbMaxPeers) {
        // A full table gives up a random peer that was never reached; if each one has been
        // reached, the new address is refused.
        std::vector<std::map<std::string, PeerRecord>::iterator> never_reached;
        for (auto it = db.peers.begin(); it != db.peers.end(); ++it)
            if (it->second.last_success == 0) never_reached.push_back(it);
        if (never_reached.empty()) return false;
        peerdb_erase_peer(db, never_reached[random_below(never_reached.size())]);
    }
    peerdb_put_peer(db, PeerRecord{std::move(addr), 0, 0});
    return true;
}

void peerdb_ban(PeerDb& db, std::string key, std::uint64_t duration_seconds) {
    const std::uint64_t now = unix_now_seconds();
    // At the limit, expired bans are swept out first; if live ones still fill the table, the ban
    // is not recorded.
    if (db.bans.size() >= kPeerDbMaxBans) {
        std::erase_if(db.bans, [&](const auto& kv) { return kv.second <= now; });
        if (db.bans.size() >= kPeerDbMaxBans) return;
    }
    // A duration of 0 becomes one second, and a sum that would overflow becomes the largest value.
    // A repeated ban replaces the old expiry, even with an earlier one.
    const std::uint64_t d = duration_seconds == 0 ? 1 : duration_seconds;
    db.bans[std::move(key)] = d > std::numeric_limits<std::uint64_t>::max() - now ? std::numeric_limits<std::uint64_t>::max()
                                                                                : now + d;
}

bool peerdb_is_banned(const PeerDb& db, const std::string& key) {
    auto it = db.bans.find(key);
    return it != db.bans.end() && it->second > unix_now_seconds();
}

}  // namespace tovu::p2p
