#include "platform/input_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::platform {
namespace {

constexpr uint8_t kCtrl = 0xA2;
constexpr uint8_t kZ = 0x5A;

struct Ev {
  uint8_t vk;
  bool down;
};

// Feeds the events as a window does: each update takes them in order until
// one is refused; what is left waits for the next update. Answers, per
// update, whether Z went down and whether Ctrl was held in it.
std::string run(const std::vector<std::vector<Ev>>& arrivals) {
  InputTables in;
  std::vector<Ev> queue;
  std::string seen;
  double now = 0;
  for (size_t u = 0; u < arrivals.size() + 4; ++u) {
    if (u < arrivals.size()) queue.insert(queue.end(), arrivals[u].begin(), arrivals[u].end());
    in.begin_update();
    size_t used = 0;
    while (used < queue.size() && in.key(queue[used].vk, queue[used].down, now)) ++used;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(used));
    in.end_update(now);
    if (in.key_went_down(kZ)) seen += in.key_down(kCtrl) ? "^Z " : "Z ";
    now += 0.016;
  }
  return seen;
}

TEST(InputTables, ChordSeenWhicheverUpdateItsEventsFallIn) {
  const Ev ctrl_down{kCtrl, true}, ctrl_up{kCtrl, false}, z_down{kZ, true}, z_up{kZ, false};
  struct Case {
    const char* what;
    std::vector<std::vector<Ev>> arrivals;
    std::string seen;
  } cases[] = {
      {"all four at once, Ctrl up last", {{ctrl_down, z_down, z_up, ctrl_up}}, "^Z "},
      {"all four at once, Ctrl up before Z", {{ctrl_down, z_down, ctrl_up, z_up}}, "^Z "},
      {"Ctrl alone, then Z with Ctrl's release", {{ctrl_down}, {z_down, ctrl_up, z_up}}, "^Z "},
      {"Ctrl held over several updates", {{ctrl_down}, {z_down}, {z_up}, {ctrl_up}}, "^Z "},
      {"Ctrl released before Z goes down", {{ctrl_down, ctrl_up, z_down, z_up}}, "Z "},
      {"Z alone", {{z_down, z_up}}, "Z "},
      {"two chords in a row", {{ctrl_down, z_down, ctrl_up, z_up, ctrl_down, z_down, ctrl_up, z_up}}, "^Z ^Z "},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.arrivals), c.seen) << c.what;
}

}  // namespace
}  // namespace tovu::platform
