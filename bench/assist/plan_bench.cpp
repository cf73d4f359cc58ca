// Planners and renderers at their largest inputs: the feel reply reader on a
// 10 MB reply, the joint octave search at its exhaustive limit and beyond,
// the skin plan and the phrase renderer over long songs, the import
// description of a large song.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assist/emotion_arc.h"
#include "assist/growl_skin.h"
#include "assist/import_describe.h"
#include "assist/part_register.h"
#include "assist/phrase_render.h"

namespace {

using namespace tovu::assist;

void BM_FeelReply10MB(benchmark::State& st) {
    // Each appended entry is 54 bytes, so after the 2 MB think block the array holds about 148,000
    // sections for the reader to walk.
    std::string reply = "<think>" + std::string(2'000'000, 'x') + "</think>[";
    while (reply.size() < 10'000'000) reply += R"({"section": "chorus", "vocal": 0.5, "valence": "0.2"},)";
    // The loop leaves a trailing comma, which JSON does not allow before a bracket. The empty
    // object fills that place and keeps the array well formed.
    reply += "{}]";
    const std::vector<ArcSection> sections(64, ArcSection{"chorus", 0.8, 8});
    const EmotionArc base = plan_emotion_arc(sections, "storm", "pop", {}, 0.5, 1);
    for (auto _ : st) {
        // Every pass starts from the unmodified plan, so changes made by one reply do not feed
        // into the next. The copy is inside the timed region.
        EmotionArc arc = base;
        apply_emotion_feel(arc, sections, reply);
        benchmark::DoNotOptimize(arc);
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * reply.size()));
}
BENCHMARK(BM_FeelReply10MB)->Unit(benchmark::kMillisecond);

// Parts with five equally good octaves each: 7 parts are searched
// exhaustively (78,125 choices), 11 by coordinate descent.
void BM_PartRegisters(benchmark::State& st) {
    RegisterPart p;
    p.range = {0, 127, 0, 127};
    p.profile.median_key = p.profile.mean_key = 60;
    p.profile.lowest_key = 55;
    p.profile.highest_key = 65;
    p.register_class = 2;
    p.move_weight = 0.1;
    // All parts are identical copies, so the choices multiply: 5^7 is 78,125, while 5^11 would be
    // 48,828,125.
    const std::vector<RegisterPart> parts(static_cast<std::size_t>(st.range(0)), p);
    for (auto _ : st) benchmark::DoNotOptimize(assign_part_registers(parts));
}
BENCHMARK(BM_PartRegisters)->Arg(7)->Arg(11)->Unit(benchmark::kMillisecond);

void BM_SkinPlan(benchmark::State& st) {
    std::vector<SkinNote> notes;
    // 512 steps of 4 beats cover the 2048 beats passed to the planner. Eight steps with one long
    // note alternate with eight holding two short ones, 768 notes in all, pushed in start order.
    for (int b = 0; b < 512; ++b) {
        notes.push_back({b * 4.0, b % 16 < 8 ? 3.0 : 0.5, static_cast<std::uint8_t>(36 + b % 5), 0.7f});
        if (b % 16 >= 8) notes.push_back({b * 4.0 + 2, 0.5, 38, 0.9f});
    }
    const SkinStyle& style = skin_styles()[2];
    // The callback answers nullopt to every query, so the plan is made without any value from it.
    for (auto _ : st)
        benchmark::DoNotOptimize(growl_skin_plan(notes, 0, 2048, style, 0.8f, 0.8f, 7, [](std::string_view) { return std::nullopt; }));
}
BENCHMARK(BM_SkinPlan)->Unit(benchmark::kMillisecond);

void BM_PhraseRender(benchmark::State& st, const char* pattern, double span) {
    ArticContext ctx;
    ctx.end = span;
    // A note every half beat gives 600 notes for a span of 300 and 4,096 for 2048. The step 0.5 is
    // exact in binary, so the count does not drift.
    for (double t = 0; t < span; t += 0.5) ctx.notes.push_back({t, 0.25});
    for (auto _ : st) benchmark::DoNotOptimize(render_articulation({pattern, 0.125, 0.1f, 0.9f}, ctx));
}
BENCHMARK_CAPTURE(BM_PhraseRender, groove_300, "groove", 300.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PhraseRender, accel_2048, "accel", 2048.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PhraseRender, gate_2048, "gate", 2048.0)->Unit(benchmark::kMillisecond);

void BM_DescribeImport(benchmark::State& st) {
    ImportSong song;
    song.tempo = 128;
    song.length = 1024;
    for (int p = 0; p < 40; ++p) {
        ImportPart part;
        part.name = "Part " + std::to_string(p);
        part.has_program = p % 4 != 0;
        // The highest value is 39 * 3 = 117, within the MIDI program range of 0 to 127.
        part.program = static_cast<std::uint8_t>(p * 3);
        // The last note starts at 999.5 and ends at 1000.25, inside the song length of 1024. Notes
        // last longer than their spacing, so neighbours overlap.
        for (int n = 0; n < 2000; ++n)
            part.notes.push_back({n * 0.5, 0.75, static_cast<std::uint8_t>(36 + (n * 7 + p) % 48), 0.8f});
        song.parts.push_back(std::move(part));
    }
    for (auto _ : st) benchmark::DoNotOptimize(describe_import_parts("big.mid", song));
}
BENCHMARK(BM_DescribeImport)->Unit(benchmark::kMillisecond);

}  // namespace
