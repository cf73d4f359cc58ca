// The per-note expression commands: text exchange, drawing and evaluation,
// tidying, depth, gesture shapes and bulk velocities.
#include "builtins/daw/daw_args.h"
#include "daw_fixture.h"

namespace daw_cmd_test {
namespace {

// Starts each test with one synth track and one clip of two notes. Note 0 fills beats 0 to 4 at
// key 60, and note 1 follows at once at key 67, seven semitones up.
class DawNx : public DawCommands {
protected:
    void SetUp() override {
        DawCommands::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // track 0 and clip 0.
        ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
        ASSERT_EQ(num("daw_clip_add_midi", {N(0), N(0), N(8)}), 0);
        c("daw_note_add", {N(0), N(0), N(0), N(4), N(60), N(0.8)});
        c("daw_note_add", {N(0), N(0), N(4), N(1), N(67), N(0.8)});
    }
};

TEST_F(DawNx, TextRoundTripAndLaneReads) {
    EXPECT_EQ(c("daw_nx_shapes"), "[scoop, fall, slide, dive, riser]");
    EXPECT_EQ(c("daw_nx_text", {N(0), N(0), N(0)}), "");
    EXPECT_EQ(num("daw_nx_set_text", {N(0), N(0), N(0), S("0:0 0.5:-1.2 1:-3||")}), 1);
    EXPECT_EQ(c("daw_nx_text", {N(0), N(0), N(0)}), "0:0 0.5:-1.2 1:-3||");
    EXPECT_EQ(c("daw_nx_flags", {N(0), N(0)}), "[1, 0]");
    // Halfway between the points 0.5:-1.2 and 1:-3, which gives -2.1.
    EXPECT_NEAR(num("daw_nx_at", {N(0), N(0), N(0), S("bend"), N(0.75)}), -2.1, 1e-6);
    // A lane without points reads as its resting value, 0.5 for timbre. A note that doesn't exist
    // reads as 0 below.
    EXPECT_EQ(num("daw_nx_at", {N(0), N(0), N(0), S("timbre"), N(0.75)}), 0.5);
    EXPECT_EQ(num("daw_nx_at", {N(0), N(0), N(9), S("press"), N(0.75)}), 0);
    // The points "x:1" and "nan:2" are dropped, and 2:60 is held at position 1 and value 48.
    EXPECT_EQ(num("daw_nx_set_text", {N(0), N(0), N(0), S("0:0 x:1 nan:2 2:60|0.5:0.25|")}), 1);
    EXPECT_EQ(c("daw_nx_text", {N(0), N(0), N(0)}), "0:0 1:48|0.5:0.25|");
    EXPECT_EQ(num("daw_nx_set_text", {N(0), N(5), N(0), S("")}), 0);
}

TEST_F(DawNx, DrawTidyClearAndDepth) {
    // The stroke runs from right to left and its value 2 is held at 1. The list that follows gives
    // the number of points for each note, 0 and 3, and then the points: (0, 0), (0.5, 0.25) and
    // (1, 1).
    EXPECT_EQ(num("daw_nx_draw", {N(0), N(0), N(1), S("press"), N(1), N(2), N(0.5), N(0.25)}), 1);
    EXPECT_EQ(c("daw_nx_get", {N(0), N(0), S("aftertouch")}), "[0, 3, 0, 0, 0.5, 0.25, 1, 1]");
    EXPECT_EQ(num("daw_nx_draw", {N(0), N(0), N(0), S("y"), N(0), N(0.5), N(1), N(0.5)}), 1);
    const std::uint64_t rev = state().revision;
    // Tidying leaves the revision as it was. The flat line at 0.5 drawn on note 0 no longer shows
    // in its flag.
    EXPECT_EQ(num("daw_nx_tidy", {N(0), N(0), N(0)}), 1);
    EXPECT_EQ(state().revision, rev);
    EXPECT_EQ(c("daw_nx_flags", {N(0), N(0)}), "[0, 2]");
    c("daw_nx_set_text", {N(0), N(0), N(0), S("0:0 1:-2||")});
    // Note 7 doesn't exist and isn't counted. The curve is scaled until its deepest point, -2,
    // reaches -5.
    EXPECT_EQ(num("daw_nx_depth", {N(0), N(0), L({N(0), N(7)}), N(-5)}), 1);
    EXPECT_EQ(c("daw_nx_text", {N(0), N(0), N(0)}), "0:0 1:-5||");
    EXPECT_EQ(num("daw_nx_clear", {N(0), N(0), L({N(0), N(1)}), S("all")}), 1);
    EXPECT_EQ(c("daw_nx_flags", {N(0), N(0)}), "[0, 0]");
}

TEST_F(DawNx, ShapesAndVelocities) {
    EXPECT_EQ(num("daw_nx_shape", {N(0), N(0), L({N(0), N(1)}), S("Slide"), N(0)}), 2);
    // With a depth of 0 the slide takes its distance from the next note: 67 - 60 = 7 at position
    // 1.
    EXPECT_EQ(c("daw_nx_get", {N(0), N(0), S("bend")}).find("1, 7,") != std::string::npos, true)
        << "the first note slides a fifth up to the next one: " << c("daw_nx_get", {N(0), N(0), S("bend")});
    EXPECT_EQ(num("daw_nx_shape", {N(0), N(0), N(1), S("wobble"), N(0)}), 0);
    EXPECT_EQ(num("daw_nx_shape", {N(0), N(0), N(1), S("riser"), N(60)}), 1);
    // The depth of 60 is held at 48.
    EXPECT_EQ(num("daw_nx_at", {N(0), N(0), N(1), S("bend"), N(1)}), 48);
    EXPECT_EQ(num("daw_nx_vel_set", {N(0), N(0), L({N(0), N(1), N(5)}), L({N(2), N(-1)})}), 1);
    // Half of the way to 1: 0.4 + 0.6 * 0.5 = 0.7 and 0.6 + 0.4 * 0.5 = 0.8. The long decimals are
    // floats printed as doubles.
    EXPECT_EQ(c("daw_nx_vel_line", {N(0), N(0), L({N(0), N(1)}), L({N(0.4), N(0.6)}), L({N(1), N(1)}), N(0.5), N(1)}),
              "[0.7000000476837158, 0.800000011920929]");
    // The results fit a shift by the distance from 0.5: 0.4 + 0.5 = 0.9 and 0.6 - 0.5 = 0.1.
    EXPECT_EQ(c("daw_nx_vel_line", {N(0), N(0), L({N(0)}), L({N(0.4), N(0.6)}), L({N(1), N(0)}), N(1), N(0)}),
              "[0.8999999761581421, 0.10000002384185791]");
    EXPECT_FALSE(raw("daw_nx_nope", {}).ok());
}

TEST(DawNumberLists, ListsNumbersAndTexts) {
    const DawValue list = DawValue::items({DawValue::num(1), DawValue::str("x"), DawValue::num(3), DawValue::none()});
    // Elements that aren't numbers become 0 and keep their place, so lists paired by position stay
    // aligned. A lone number acts as a list of one; a lone text gives an empty list, even if it
    // reads "5".
    EXPECT_EQ(numbers_of_value(&list), (std::vector<double>{1, 0, 3, 0}));
    const DawValue five = DawValue::num(5), text = DawValue::str("5"), none = DawValue::none();
    EXPECT_EQ(numbers_of_value(&five), std::vector<double>{5});
    EXPECT_TRUE(numbers_of_value(&text).empty());
    EXPECT_TRUE(numbers_of_value(&none).empty());
    EXPECT_TRUE(numbers_of_value(nullptr).empty());
    EXPECT_EQ(arg_numbers({DawValue::items({})}, 0), std::vector<double>{});
    EXPECT_TRUE(arg_numbers({}, 2).empty());
}

// A note list element that is not a number reads as note 0; velocities pair
// by position, so a text velocity counts as 0 (held at 0.02).
TEST_F(DawNx, NonNumberElementsReadAsZero) {
    EXPECT_EQ(num("daw_nx_vel_set", {N(0), N(0), L({S("x"), N(1)}), L({N(0.3), S("y")})}), 1);
    // daw_clip_notes: seven values a note, the velocity fourth.
    std::string notes = c("daw_clip_notes", {N(0), N(0)});
    std::vector<double> v;
    // Skips the opening bracket; stod stops by itself at the closing one.
    std::stringstream in(notes.substr(1));
    for (std::string item; std::getline(in, item, ',');) v.push_back(std::stod(item));
    ASSERT_EQ(v.size(), 14u) << notes;
    EXPECT_NEAR(v[3], 0.3, 1e-6) << notes;
    // The second note's velocity is at 7 + 3 = 10.
    EXPECT_NEAR(v[10], 0.02, 1e-6) << notes;
}

}  // namespace
}  // namespace daw_cmd_test
