/*
 * Encodes events into track bytes and wraps finished tracks in a file. A TrackEncoder appends to
 * one string in call order, and encode_smf copies such strings verbatim behind their chunk
 * headers, so the caller must have written the end-of-track event beforehand.
 */
#include "daw/midi/smf_writer.h"

#include "daw/midi/smf_format.h"

namespace tovu::daw::midi {

bool append_varlen(std::string& out, std::uint64_t v) {
    if (v > kVarlenMax) return false;
    char buf[4];
    int n = 0;
    // Groups are collected lowest first and emitted in reverse: 200 is stored as 0x48, 0x81 and
    // written as 0x81 0x48. The limit above keeps them within four bytes.
    buf[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n) out.push_back(buf[--n]);
    return true;
}

bool TrackEncoder::meta(std::uint32_t delta, std::uint8_t type, std::string_view data) {
    // Built aside, so a payload that is too long leaves the track's bytes untouched.
    std::string ev;
    append_varlen(ev, delta);
    ev.push_back(static_cast<char>(kMetaStatus));
    ev.push_back(static_cast<char>(type));
    if (!append_varlen(ev, data.size())) {
        error_ = "varlen slice exceeds 28 bits";
        return false;
    }
    ev.append(data);
    bytes_ += ev;
    // No channel status is 0, so the next channel message writes its status byte again.
    running_ = 0;
    return true;
}

bool TrackEncoder::tempo(std::uint32_t delta, std::uint32_t us) {
    // Three bytes, highest first: 500000 becomes 0x07 0xA1 0x20.
    char d[3] = {static_cast<char>((us >> 16) & 0xFF), static_cast<char>((us >> 8) & 0xFF),
                 static_cast<char>(us & 0xFF)};
    return meta(delta, kMetaTempo, std::string_view(d, 3));
}

bool TrackEncoder::track_name(std::uint32_t delta, std::string_view name) { return meta(delta, kMetaTrackName, name); }

void TrackEncoder::status(std::uint8_t s) {
    if (s != running_) bytes_.push_back(static_cast<char>(s));
    running_ = s;
}

void TrackEncoder::channel(std::uint32_t delta, std::uint8_t s, std::uint8_t d1) {
    append_varlen(bytes_, delta);
    status(s);
    // The mask keeps the top bit clear, since a reader would take a set one for a status byte.
    bytes_.push_back(static_cast<char>(d1 & 0x7F));
}

void TrackEncoder::channel(std::uint32_t delta, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
    append_varlen(bytes_, delta);
    status(s);
    bytes_.push_back(static_cast<char>(d1 & 0x7F));
    bytes_.push_back(static_cast<char>(d2 & 0x7F));
}

void TrackEncoder::end_of_track(std::uint32_t delta) { meta(delta, kMetaEndOfTrack, {}); }

namespace {

void be16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

void be32(std::string& out, std::uint64_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

}  // namespace

SmfBytes encode_smf(std::uint16_t format, std::uint16_t division, const std::vector<std::string>& tracks) {
    SmfBytes r;
    if (tracks.size() > 0xFFFF) {
        r.error = "track count exceeds 16 bit range";
        return r;
    }
    // 14 is the 8 byte chunk header plus 6 bytes of fields; a track adds 8 and its own size.
    std::size_t total = 14;
    for (const std::string& t : tracks) {
        if (t.size() > 0xFFFFFFFFull) {
            r.error = "midi chunk size exceeds 32 bit range";
            return r;
        }
        total += 8 + t.size();
    }
    r.bytes.reserve(total);
    r.bytes += kHeaderTag;
    be32(r.bytes, 6);
    be16(r.bytes, format);
    be16(r.bytes, static_cast<std::uint32_t>(tracks.size()));
    be16(r.bytes, division);
    for (const std::string& t : tracks) {
        r.bytes += kTrackTag;
        be32(r.bytes, t.size());
        r.bytes += t;
    }
    return r;
}

}  // namespace tovu::daw::midi
