// The peer database's three files from outside bytes: loading never
// crashes, stays within the table limits, and what is saved loads back to
// the same tables.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "p2p/peer_db.h"

using namespace tovu::p2p;

// Each input gets a fresh folder, so no state carries over between runs; the first load takes
// arbitrary bytes, the second only what the save left there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovu-fuzz-peerdb-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here tmpl names the real folder; if none can be
    // made, the input is skipped.
    if (!::mkdtemp(tmpl.data())) return 0;
    const char* names[3] = {"peers.dat", "bans.dat", "anchors.dat"};
    for (const char* name : names) {
        auto piece = in.piece('\x01');
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before peerdb_load reads them.
        std::ofstream(tmpl + "/" + name, std::ios::binary).write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    PeerDb db = peerdb_load(tmpl);
    FUZZ_CHECK(db.peers.size() <= kPeerDbMaxPeers && db.bans.size() <= kPeerDbMaxBans);
    peerdb_save(db);
    PeerDb again = peerdb_load(tmpl);
    // Equal sizes plus every old key found below mean that both tables hold the same keys.
    FUZZ_CHECK(again.peers.size() == db.peers.size());
    for (const auto& [key, rec] : db.peers) {
        auto it = again.peers.find(key);
        FUZZ_CHECK(it != again.peers.end() && it->second.last_success == rec.last_success &&
                   it->second.failures == rec.failures);
    }
    // Anchors may shrink across a save: those beyond kPeerDbSavedAnchors are dropped, hence the
    // minimum.
    FUZZ_CHECK(again.anchors.size() == std::min<std::size_t>(db.anchors.size(), kPeerDbSavedAnchors));
    std::error_code ec;
    // With an error_code, a failed removal does not throw out of the fuzz entry point.
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
