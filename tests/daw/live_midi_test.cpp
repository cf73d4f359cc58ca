// MIDI input: messages injected through the fake host reach the target
// track's instrument as live notes, and nothing else does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "daw/live/midi_input.h"
#include "engine_fixtures.h"
#include "platform/fake_midi_host.h"

namespace tovu::daw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two tracks that log their events, with one open MIDI link aimed at the first. Members are
// destroyed in reverse order, so the link closes before the host and engine go, and the logs
// outlast the instruments that write to them.
struct Rig {
    std::vector<test::Event> log0, log1;
    std::shared_ptr<SharedEngine> engine = std::make_shared<SharedEngine>();
    std::shared_ptr<std::atomic<std::uint64_t>> target = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::uint8_t>> channel = std::make_shared<std::atomic<std::uint8_t>>(0);
    platform::FakeMidiHost host;
    std::unique_ptr<MidiInputLink> link;

    Rig() {
        engine->engine = test::serial_engine();
        engine->engine.project.tracks.push_back(test::dc_track(&log0));
        engine->engine.project.tracks.push_back(test::dc_track(&log1));
        host.add_port("Keys");
        std::string error;
        // The link shares the target and channel atomics with the rig, so a test can redirect it
        // while it is open. Channel 0 lets every channel through.
        link = open_midi_input(host, 0, engine, {target, channel}, error);
    }
    void send(const Bytes& b) { host.inject(0, b); }
};

// Flattens a log into one string to compare, as in "on 60 1.000000;". std::to_string prints six
// decimals, which the expected texts must match.
std::string describe(const std::vector<test::Event>& log) {
    std::string s;
    for (const auto& e : log) s += e.what + " " + std::to_string(e.key) + " " + std::to_string(e.value) + ";";
    return s;
}

// Velocity is divided by 127 and held to at least 0.05: 1 / 127 is about 0.008 and becomes 0.05,
// while 64 / 127, about 0.504, stays. A note on with velocity 0 is a release. Messages that are
// short, of another kind, or with a data byte above 127 leave no event.
TEST(LiveMidi, MessagesToLiveNotes) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string expect;  // events on track 0
    } cases[] = {
        {"note on", {0x90, 60, 127}, "on 60 1.000000;"},
        {"note on, other channel", {0x93, 61, 127}, "on 61 1.000000;"},
        {"velocity 0 releases", {0x90, 60, 0}, "off 60 0.000000;"},
        {"note off", {0x85, 60, 64}, "off 60 0.000000;"},
        {"quietest note still sounds", {0x90, 62, 1}, "on 62 0.050000;"},
        {"half velocity", {0x90, 62, 64}, "on 62 " + std::to_string(64.0f / 127.0f) + ";"},
        {"a fourth byte changes nothing", {0x90, 63, 127, 5}, "on 63 1.000000;"},
        {"controller", {0xB0, 7, 100}, ""},
        {"pitch bend", {0xE0, 0, 64}, ""},
        {"program change", {0xC0, 5}, ""},
        {"channel pressure", {0xD0, 40}, ""},
        {"key pressure", {0xA0, 60, 40}, ""},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, ""},
        {"too short", {0x90, 60}, ""},
        {"empty", {}, ""},
        {"key byte with the top bit", {0x90, 0xBC, 100}, ""},
        {"velocity byte with the top bit", {0x90, 60, 0x90}, ""},
        {"note off with a status byte as key", {0x80, 0xFF, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each message, so the log holds nothing from the case before.
        Rig rig;
        ASSERT_TRUE(rig.link);
        rig.send(c.bytes);
        EXPECT_EQ(describe(rig.log0), c.expect);
        EXPECT_TRUE(rig.log1.empty());
    }
}

// The filter counts channels from 1 while the status byte's low four bits count from 0, so 0x99
// and 0x89 are channel 10 and 0x90 is channel 1. Releases are filtered like note ons.
TEST(LiveMidi, ChannelFilter) {
    Rig rig;
    *rig.channel = 10;
    rig.send({0x90, 60, 100});  // channel 1
    rig.send({0x99, 38, 127});  // channel 10
    rig.send({0x89, 38, 0});
    EXPECT_EQ(describe(rig.log0), "on 38 1.000000;off 38 0.000000;");
    *rig.channel = 0;
    rig.send({0x90, 60, 127});
    EXPECT_EQ(rig.log0.size(), 3u);
}

TEST(LiveMidi, TargetFollowsEveryMessage) {
    Rig rig;
    rig.send({0x90, 60, 127});
    *rig.target = 1;
    // The target is read for each message and not remembered per note, so a key held across the
    // change is released on the new track.
    rig.send({0x80, 60, 0});
    // The release goes to the new target; the first track keeps sounding.
    EXPECT_EQ(describe(rig.log0), "on 60 1.000000;");
    EXPECT_EQ(describe(rig.log1), "off 60 0.000000;");
    *rig.target = 7;  // no such track: ignored
    rig.send({0x90, 61, 127});
    // Still the two events from before: a target past the last track drops the message.
    EXPECT_EQ(rig.log0.size() + rig.log1.size(), 2u);
}

TEST(LiveMidi, OpeningListingAndClosing) {
    platform::FakeMidiHost host;
    host.add_port("Keys");
    // A port without a name is left out of the listing but keeps its index, so "Pads" is second in
    // the list and yet opened as port 2. List positions are therefore not port indexes here.
    host.add_port(std::nullopt);
    host.add_port("Pads");
    EXPECT_EQ(list_midi_inputs(host), (std::vector<std::string>{"Keys", "Pads"}));

    auto engine = std::make_shared<SharedEngine>();
    const MidiRouting routing{std::make_shared<std::atomic<std::uint64_t>>(0),
                              std::make_shared<std::atomic<std::uint8_t>>(0)};
    std::string error;
    // Three ports, so index 3 is the first one past the end.
    EXPECT_FALSE(open_midi_input(host, 3, engine, routing, error));
    EXPECT_EQ(error, "no such MIDI port");

    error.clear();
    auto pads = open_midi_input(host, 2, engine, routing, error);
    ASSERT_TRUE(pads) << error;
    EXPECT_EQ(pads->port_name, "Pads");
    EXPECT_EQ(host.last_client_name(), "tovu-daw-in");

    // The unnamed port can still be opened by index and reports an empty name.
    auto nameless = open_midi_input(host, 1, engine, routing, error);
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->port_name, "");

    host.fail_next_connect("port busy");
    EXPECT_FALSE(open_midi_input(host, 0, engine, routing, error));
    EXPECT_EQ(error, "port busy");

    // Just the two successful links count; the failed attempts leave no connection behind.
    EXPECT_EQ(host.open_connections(), 2);
    // Destroying a link is what closes its connection.
    nameless.reset();
    pads.reset();
    EXPECT_EQ(host.open_connections(), 0);
    // A message sent after closing reaches no receiver.
    EXPECT_EQ(host.inject(2, {0x90, 60, 100}), 0);
}

TEST(LiveMidi, EmptyHostHasNoPorts) {
    auto host = platform::make_empty_midi_host();
    EXPECT_TRUE(list_midi_inputs(*host).empty());
    std::string error;
    // With no ports, even index 0 is refused, with the same error as an index past the end.
    EXPECT_FALSE(open_midi_input(*host, 0, std::make_shared<SharedEngine>(), MidiRouting{}, error));
    EXPECT_EQ(error, "no such MIDI port");
}

}  // namespace
}  // namespace tovu::daw
