/*
 * Checks the steps between a recogniser's output and subtitle text, with no process and no audio.
 * JSON lines are applied to an SttJobData, its words or segments are grouped into cues, a given
 * script is aligned to its words, and srt_text prints the result. The cue and alignment tests fill
 * a job by hand. The first line test feeds one job line after line, so its expectations rest on
 * the lines applied before.
 */
#include "speech/stt_results.h"

#include <gtest/gtest.h>

#include "speech/stt_lines.h"

namespace tovu::speech {
namespace {

// The full stop in "there." is what splits the cues at width 42; the one segment holds the same
// text unsplit, which tells the two sources apart.
SttJobData three_words() {
    SttJobData job;
    job.words = {{"hello", 0.0, 0.4, 0.9}, {"there.", 0.5, 0.9, 0.8}, {"okay", 1.0, 1.3, 0.7}};
    job.segments = {{0.0, 1.3, "hello there. okay"}};
    return job;
}

TEST(SttResults, SrtTimes) {
    // Times round to the nearest millisecond (61 min 1.2345 s ends in 235), negative times become
    // zero, and hours may take three digits.
    const std::pair<double, const char*> cases[] = {
        {3661.2345, "01:01:01,235"}, {-1, "00:00:00,000"}, {360000, "100:00:00,000"}, {0.0005, "00:00:00,001"}};
    for (auto [t, text] : cases) EXPECT_EQ(srt_time(t), text) << t;
}

TEST(SttResults, CuesFromWordsBreakAtSentenceEndsWidthAndPauses) {
    EXPECT_EQ(srt_text(stt_srt_cues(three_words(), 42)),
              "1\n00:00:00,000 --> 00:00:00,900\nhello there.\n\n2\n00:00:01,000 --> 00:00:01,300\nokay\n\n");
    // "hello there." has 12 characters, over the width of 8, so each word gets its own cue.
    EXPECT_EQ(stt_srt_cues(three_words(), 8).size(), 3u);
    // Segments when the width is 0.
    const auto segs = stt_srt_cues(three_words(), 0);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].text, "hello there. okay");

    struct Case {
        double gap;
        std::size_t cues;
    };
    // A pause of exactly 1 s starts a new cue; 0.99 s does not.
    for (Case c : {Case{1.0, 2}, Case{0.99, 1}}) {
        SttJobData job;
        job.words = {{"a", 0.0, 0.5, 1}, {"b", 0.5 + c.gap, 0.6 + c.gap + 0.5, 1}};
        EXPECT_EQ(stt_srt_cues(job, 42).size(), c.cues) << c.gap;
    }
    // Short cues last 0.2 s; character counts are code points.
    SttJobData job;
    // Without words the segments are used even though a width is given.
    job.segments = {{2.0, 2.05, "x"}};
    EXPECT_EQ(srt_text(stt_srt_cues(job, 42)), "1\n00:00:02,000 --> 00:00:02,200\nx\n\n");
    // Counted in bytes the pair would be 5 + 1 + 5 = 11 and break at width 7.
    job.words = {{"\xC3\xA9t\xC3\xA9", 0, 0.1, 1}, {"\xC3\xA9t\xC3\xA9", 0.1, 0.2, 1}};
    EXPECT_EQ(stt_srt_cues(job, 7).size(), 1u);  // 3 + 3 + 1 characters
}

TEST(SttResults, AlignPlacesLinesOnTheirWords) {
    SttJobData job;
    job.words = {{"Hello", 0.0, 0.5, 1}, {"world", 0.5, 1.0, 1}, {"good", 2.0, 2.4, 1}, {"bye", 2.4, 3.0, 1}};
    // Matching ignores case and punctuation, the blank line gives no cue, and "Good-bye" spans two
    // recognised words, 2.0 to 3.0 s.
    const auto lines = stt_align(job, "  hello, WORLD!\r\n\nGood-bye\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "hello, WORLD!");
    EXPECT_NEAR(lines[0].start, 0.0, 1e-9);
    EXPECT_NEAR(lines[0].end, 1.0, 1e-9);
    EXPECT_EQ(lines[1].text, "Good-bye");
    EXPECT_NEAR(lines[1].start, 2.0, 1e-9);
    EXPECT_NEAR(lines[1].end, 3.0, 1e-9);
}

TEST(SttResults, AlignFillsUnmatchedLines) {
    // No job: three lines at 0.3 s each.
    const auto none = stt_align({}, "a\nb\nc");
    ASSERT_EQ(none.size(), 3u);
    const double expect[3][2] = {{0, 0.3}, {0.3, 0.6}, {0.6, 0.9}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(none[i].start, expect[i][0], 1e-9);
        EXPECT_NEAR(none[i].end, expect[i][1], 1e-9);
    }
    // Lines without letters spread over the recognised span.
    SttJobData job;
    job.words = {{"one", 0, 1, 1}, {"two", 1, 4, 1}};
    // The words span 0 to 4 s, so two lines get 2 s each.
    const auto spread = stt_align(job, "--\n!!");
    ASSERT_EQ(spread.size(), 2u);
    EXPECT_NEAR(spread[0].end, 2.0, 1e-9);
    EXPECT_NEAR(spread[1].start, 2.0, 1e-9);
    EXPECT_NEAR(spread[1].end, 4.0, 1e-9);
    // A line that matches nothing sits between its neighbours.
    const auto middle = stt_align(job, "one\nzzz\ntwo");
    ASSERT_EQ(middle.size(), 3u);
    EXPECT_NEAR(middle[1].start, 1.0, 1e-9);
    EXPECT_TRUE(stt_align(job, "").empty());
    EXPECT_EQ(srt_text(stt_align(job, " \n ")), "");
}

TEST(SttLines, EachLineKindUpdatesTheJob) {
    SttJobData job;
    const char* lines[] = {
        "not json",
        R"({"type":"info","message":"loaded small on cpu"})",
        R"({"type":"info","message":5})",
        R"({"message":"no type"})",
        R"({"type":"segment","start":0.5,"end":"x","text":"hi","words":[[0.5,0.9,"hi",0.75],"odd",[1]]})",
        R"({"type":"progress","done":5,"total":4})",
        R"({"type":"done","language":"de"})",
        R"({"type":"error"})",
    };
    apply_stt_line(job, lines[0]);
    EXPECT_EQ(job.info, "");
    apply_stt_line(job, lines[1]);
    EXPECT_EQ(job.info, "loaded small on cpu");
    // A message that is not a string clears the earlier one.
    apply_stt_line(job, lines[2]);
    EXPECT_EQ(job.info, "");
    apply_stt_line(job, lines[3]);
    apply_stt_line(job, lines[4]);
    ASSERT_EQ(job.segments.size(), 1u);
    EXPECT_EQ(job.segments[0].end, 0.0);
    // Malformed word entries are kept with default fields, so "odd" and [1] count as well.
    ASSERT_EQ(job.words.size(), 3u);
    EXPECT_EQ(job.words[0].text, "hi");
    EXPECT_EQ(job.words[0].probability, 0.75);
    EXPECT_EQ(job.words[1].text, "");
    EXPECT_EQ(job.words[2].start, 1.0);
    // 5 / 4 is capped at 1.
    apply_stt_line(job, lines[5]);
    EXPECT_EQ(job.progress, 1.0);
    // A total of 0 gives progress 0, which also lets the "done" line below show that it sets 1.
    apply_stt_line(job, R"({"type":"progress","done":1,"total":0})");
    EXPECT_EQ(job.progress, 0.0);
    apply_stt_line(job, lines[6]);
    EXPECT_EQ(job.language, "de");
    EXPECT_EQ(job.progress, 1.0);
    apply_stt_line(job, lines[7]);
    EXPECT_EQ(job.error, "failed");
}

// Lines that are not JSON are skipped, a later models line is ignored, and an entry without a name
// is kept with an empty one.
TEST(SttLines, ModelsComeFromTheFirstModelsLine) {
    const auto models = parse_stt_models(
        "junk\r\n{\"type\":\"models\",\"models\":[{\"name\":\"small\",\"size_mb\":464},{\"size_mb\":\"x\"}]}\n"
        "{\"type\":\"models\",\"models\":[{\"name\":\"late\"}]}\n");
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].name, "small");
    EXPECT_EQ(models[0].size_mb, 464.0);
    EXPECT_EQ(models[1].name, "");
    EXPECT_TRUE(parse_stt_models("{\"type\":\"models\",\"models\":3}\n").empty());
    EXPECT_TRUE(parse_stt_models("").empty());
}

}  // namespace
}  // namespace tovu::speech
