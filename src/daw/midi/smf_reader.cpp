/*
 * Parses standard MIDI file bytes in one forward pass: the header, then chunks until the announced
 * number of tracks is reached. parse_smf checks a chunk's length against the bytes left before
 * read_track turns that range into events. Both count positions from the file's start, so payload
 * offsets and the byte numbers in messages refer to the whole file. The first failure ends the
 * parse, and no partial result is returned.
 */
#include "daw/midi/smf_reader.h"

#include <string_view>

#include "daw/midi/smf_format.h"

namespace tovu::daw::midi {

// Seven bits per byte, highest group first, with the top bit set on each byte but the last: 0x81
// 0x48 gives (1 << 7) | 0x48 = 200.
std::optional<std::uint32_t> read_varlen(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= bytes.size()) return std::nullopt;
        std::uint8_t b = bytes[pos++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) return v;
    }
    return std::nullopt;
}

namespace {

using Bytes = std::span<const std::uint8_t>;

// Big-endian number of n bytes, at most 4. There is no bounds check here: the caller must know
// that pos + n lies within b.
std::uint32_t be(Bytes b, std::size_t pos, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[pos + i];
    return v;
}

// Needs pos <= b.size(), or the subtraction wraps around.
bool tag_at(Bytes b, std::size_t pos, std::string_view tag) {
    if (b.size() - pos < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (b[pos + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

// Data bytes that follow a channel status: program change and channel
// pressure carry one, the others two.
int channel_data_count(std::uint8_t status) {
    std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Reads the events of one track chunk spanning [begin, end).
bool read_track(Bytes b, std::size_t begin, std::size_t end, std::size_t track_no, std::vector<SmfEvent>& out,
                std::string& error) {
    // Cut at the track's end but not at its start, so indices stay file offsets while read_varlen
    // cannot run into the next chunk.
    Bytes chunk = b.first(end);
    std::size_t pos = begin;
    std::uint8_t running = 0;
    auto fail = [&](const std::string& what) {
        error = "track " + std::to_string(track_no + 1) + ": " + what + " at byte " + std::to_string(pos);
        return false;
    };
    while (pos < end) {
        SmfEvent ev;
        std::optional<std::uint32_t> delta = read_varlen(chunk, pos);
        if (!delta) return fail("bad or truncated delta time");
        ev.delta = *delta;
        if (pos >= end) return fail("event missing after delta time");
        std::uint8_t first = chunk[pos];
        if (first == kMetaStatus) {
            ++pos;
            if (pos >= end) return fail("truncated meta event");
            ev.kind = SmfEvent::Meta;
            ev.status = chunk[pos++];
            std::optional<std::uint32_t> len = read_varlen(chunk, pos);
            if (!len) return fail("bad or truncated meta event length");
            // Compared with the bytes left, not as pos + len, so a huge length cannot overflow the
            // sum.
            if (*len > end - pos) return fail("meta event length past end of track");
            ev.data_offset = static_cast<std::uint32_t>(pos);
            ev.data_size = *len;
            pos += *len;
            out.push_back(ev);
            // Bytes after this event are ignored, as parse_smf steps on by the chunk length. A
            // track that runs out without one is accepted too.
            if (ev.status == kMetaEndOfTrack) return true;
            continue;
        }
        if (first == kSysexStatus || first == kEscapeStatus) {
            ++pos;
            ev.kind = SmfEvent::Sysex;
            ev.status = first;
            std::optional<std::uint32_t> len = read_varlen(chunk, pos);
            if (!len) return fail("bad or truncated system exclusive length");
            if (*len > end - pos) return fail("system exclusive length past end of track");
            ev.data_offset = static_cast<std::uint32_t>(pos);
            ev.data_size = *len;
            pos += *len;
            out.push_back(ev);
            continue;
        }
        // A set top bit starts a new status. Otherwise the byte stays unread as the first data
        // byte and the last channel status applies: after 0x90 0x3C 0x40, a delta and 0x3E 0x40
        // make a second 0x90 message.
        if (first & 0x80) {
            if (first >= 0xF0) return fail("unexpected status byte " + std::to_string(first));
            running = first;
            ++pos;
        } else if (running == 0) {
            return fail("data byte without a status");
        }
        ev.kind = SmfEvent::Channel;
        ev.status = running;
        int n = channel_data_count(running);
        if (end - pos < static_cast<std::size_t>(n)) return fail("truncated channel message");
        for (int i = 0; i < n; ++i)
            if (chunk[pos + i] & 0x80) return fail("status byte inside a channel message");
        ev.d1 = chunk[pos];
        if (n == 2) ev.d2 = chunk[pos + 1];
        pos += n;
        out.push_back(ev);
    }
    return true;
}

}  // namespace

std::optional<SmfFile> parse_smf(Bytes b, std::string& error) {
    if (b.size() > 0xFFFFFFFFull) {
        error = "file too large";
        return std::nullopt;
    }
    if (b.size() < 14 || !tag_at(b, 0, kHeaderTag)) {
        error = "not a standard MIDI file (no MThd header)";
        return std::nullopt;
    }
    // At least 14 bytes are present, so the fixed reads up to offset 13 stay in range and size - 8
    // cannot wrap.
    std::uint32_t header_len = be(b, 4, 4);
    if (header_len < 6) {
        error = "header chunk too short";
        return std::nullopt;
    }
    if (header_len > b.size() - 8) {
        error = "header chunk length past end of file";
        return std::nullopt;
    }
    SmfFile f;
    f.format = static_cast<std::uint16_t>(be(b, 8, 2));
    std::uint32_t ntracks = be(b, 10, 2);
    std::uint32_t division = be(b, 12, 2);
    if (division & 0x8000) {
        // The high byte is the negated frame rate in two's complement, the low byte the ticks per
        // frame: 0xE728 gives 256 - 231 = 25 frames of 40 ticks.
        int fps = 256 - static_cast<int>(division >> 8);
        f.timing.timecode = true;
        f.timing.ticks_per_frame = static_cast<std::uint8_t>(division & 0xFF);
        switch (fps) {
            case 24: f.timing.frames_per_second = 24.0; break;
            case 25: f.timing.frames_per_second = 25.0; break;
            case 29: f.timing.frames_per_second = 29.97; break;
            case 30: f.timing.frames_per_second = 30.0; break;
            default:
                error = "unknown timecode frame rate " + std::to_string(fps);
                return std::nullopt;
        }
    } else {
        f.timing.ticks_per_quarter = static_cast<std::uint16_t>(division);
    }
    // Uses the stated length, not 6, so the extra bytes of a longer header are skipped.
    std::size_t pos = 8 + static_cast<std::size_t>(header_len);
    // Chunks with another tag are stepped over and do not count towards ntracks; bytes after the
    // last wanted track are not looked at.
    while (f.tracks.size() < ntracks) {
        if (b.size() - pos < 8) {
            error = "expected " + std::to_string(ntracks) + " tracks, found " + std::to_string(f.tracks.size());
            return std::nullopt;
        }
        bool is_track = tag_at(b, pos, kTrackTag);
        std::uint32_t len = be(b, pos + 4, 4);
        pos += 8;
        if (len > b.size() - pos) {
            error = "chunk length " + std::to_string(len) + " past end of file at byte " + std::to_string(pos - 8);
            return std::nullopt;
        }
        if (is_track) {
            std::vector<SmfEvent> events;
            if (!read_track(b, pos, pos + len, f.tracks.size(), events, error)) return std::nullopt;
            f.tracks.push_back(std::move(events));
        }
        pos += len;
    }
    return f;
}

}  // namespace tovu::daw::midi
