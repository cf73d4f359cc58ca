/*
 * Checks the words a song's mood is told in, and the guess of arc and story from its sections. The
 * describer joins a caption for the story with one phrase per stretch of sections, and the
 * finished sentence must lead back to the same story when read as text; otherwise a shorter text
 * stands in. The guess works the other way, from the curve of feel values to an arc and a story
 * word. Both take a list of feel pairs parallel to the sections, whose second number is the
 * arousal.
 */
#include <gtest/gtest.h>

#include "feel/arc_words.h"
#include "song/song_story.h"
#include "songan/arc_story.h"
#include "songan/mood_text.h"

namespace tovu::songan {
namespace {

TEST(MoodText, Table) {
    struct Case {
        const char* what;
        const char* story;
        std::vector<std::string> labels;
        std::vector<std::pair<float, float>> feel;
        std::vector<bool> minor;
        const char* text;
    };
    // The second feel number picks words such as quiet (0.2), steady (0.5) and heavy (0.9). A
    // repeated verse that moves from 0.5 to 0.6 folds into the phrase before it, while 0.5 to 0.7
    // is told as a fuller return. An empty minor list reads as major. The row with an empty story
    // word gets the hero caption, but its sentence reads back as "hero", which differs from the
    // word given, so the section phrases are dropped.
    const std::vector<Case> cases = {
        {"no sections", "journey", {}, {}, {}, "A journey."},
        {"steady verses fold into one phrase",
         "journey",
         {"verse", "verse", "chorus"},
         {{0, 0.5f}, {0, 0.6f}, {0, 0.9f}},
         {},
         "A journey: a steady major verse and a heavy major chorus."},
        {"a livelier second verse is fuller",
         "journey",
         {"verse", "verse"},
         {{0, 0.5f}, {0, 0.7f}},
         {},
         "A journey: a steady major verse and the verse again, fuller."},
        {"three choruses: again, then final",
         "journey",
         {"chorus", "verse", "chorus", "verse", "chorus"},
         {{0.3f, 0.8f}, {0, 0.5f}, {0.3f, 0.8f}, {0, 0.5f}, {0.3f, 0.8f}},
         {},
         "A journey: a euphoric major chorus, a steady major verse, the chorus again, the verse again, brighter "
         "and a triumphant final chorus."},
        {"a single chorus is never final", "journey", {"chorus"}, {{0.3f, 0.5f}}, {}, "A journey: a uplifting major chorus."},
        {"hero passes the read-back", "hero", {"intro"}, {{0, 0.2f}}, {true}, "A hero's quest: a quiet minor intro."},
        {"an uncaptioned word reads back as hero: caption only", "", {"intro"}, {{0, 0.2f}}, {}, "A hero's quest."},
        {"a build names its target", "rise", {"build", "drop"}, {{0, 0.5f}, {0, 0.9f}}, {},
         "Rising: tension builds into the drop and a heavy major drop."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe_mood(c.story, c.labels, c.feel, c.minor, {}), c.text) << c.what;
}

TEST(MoodText, WordsThatReadAsAnotherStoryFallBackToTheCaption) {
    // "a dark breakdown" holds no story word; "a tense bridge" neither, but a
    // dream caption with "storm"-free words passes; a caption is replaced
    // when its words lead to another story.
    EXPECT_EQ(describe_mood("rise", {"break"}, {{-0.5f, 0.5f}}, {}, {}), "Rising: a dark breakdown.");
    // The reader finds story words inside running text, here "falls", which is why a section
    // phrase can change the story a sentence leads to.
    EXPECT_EQ(song::story_arc_of_text("Everything falls away: a calm verse"), "fall");
    EXPECT_EQ(story_caption("battle"), "A battle");
    // Lookup is case-sensitive: "Rise" is not "rise", so it gets the caption used for unknown
    // words.
    EXPECT_EQ(story_caption("Rise"), "A hero's quest");
}

// Without sections there is still an answer, release and rise, so callers need no special case for
// an empty song.
TEST(ArcStory, NoSectionsAndRisingArousal) {
    auto none = guess_arc_and_story({}, {});
    EXPECT_EQ(none.arc, "release");
    EXPECT_EQ(none.story, "rise");
    // Four identical sections with equal energy, so the differing stories below can come only from
    // the feel values: 0.25 up to 1.0 gives "rise", 1.0 down to 0.35 gives "fall".
    std::vector<music::SongSection> sections(4, music::SongSection{"verse", 0.5, 8});
    std::vector<std::pair<float, float>> feel = {{0, 0.25f}, {0, 0.5f}, {0, 0.75f}, {0, 1.0f}};
    EXPECT_EQ(guess_arc_and_story(sections, feel).story, "rise");
    std::vector<std::pair<float, float>> falling = {{0, 1.0f}, {0, 0.8f}, {0, 0.6f}, {0, 0.35f}};
    EXPECT_EQ(guess_arc_and_story(sections, falling).story, "fall");
    EXPECT_EQ(feel::story_word_of_arc("storm"), "battle");
    EXPECT_EQ(feel::story_word_of_arc("slow burn"), "rise");
    // An unknown arc word gives an empty string and no default story.
    EXPECT_EQ(feel::story_word_of_arc("nope"), "");
}

}  // namespace
}  // namespace tovu::songan
