// Lexer throughput on about one megabyte of generated source.
#include <benchmark/benchmark.h>

#include <string>

#include "lang/keywords.h"
#include "lang/lexer.h"

namespace {

// Times the lexer on plain ASCII and on mixed-script source, and keyword lookup by itself. Whole
// units are appended until the text holds at least 2^20 bytes, so it may overshoot by less than
// one unit and never ends in the middle of a token. The benchmarks build it before their timed
// loops.
std::string generated_source(bool multilingual) {
    const char* ascii_unit =
        "fn update_state(world, delta_time) -> Int {\n"
        "    bind speed = world.player.speed * 1.25 + delta_time;  // scale\n"
        "    if speed >= max_speed && !world.paused { return clamp(speed, 0, 99) }\n"
        "    for item in world.items { total = total + item.weight % 7 }\n"
        "    match state { Ok(v) => v, _ => \"fallback \\\"value\\\"\\n\" }\n"
        "}\n";
    // These scripts take two or three bytes per letter in UTF-8, so a megabyte of this holds fewer
    // characters than the ASCII text; compare the two byte rates with that in mind.
    const char* mixed_unit =
        "ฟังก์ชัน คำนวณ(ค่า, จำนวน) {\n"
        "    ผูก ผลรวม = ค่า * 2.5 + จำนวน  # ผลรวมทั้งหมด\n"
        "    ถ้า ผลรวม > 100 { คืน จริง } มิฉะนั้น { คืน เท็จ }\n"
        "}\n"
        "関数 計算(値) { 束縛 結果 = 値 + 1; 戻る 結果 }\n"
        "функция шаг(x) { если x < 10 { вернуть x } иначе { вернуть 0 } }\n";
    const std::string unit = multilingual ? mixed_unit : ascii_unit;
    std::string src;
    while (src.size() < (1u << 20)) src += unit;
    return src;
}

void BM_TokenizeAscii(benchmark::State& state) {
    const std::string src = generated_source(false);
    for (auto _ : state) {
        // The token list dies at the end of each iteration, so freeing it is part of the measured
        // time.
        auto tokens = tovu::lang::tokenize(src);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_TokenizeAscii)->Unit(benchmark::kMillisecond);

void BM_TokenizeMultilingual(benchmark::State& state) {
    const std::string src = generated_source(true);
    for (auto _ : state) {
        auto tokens = tovu::lang::tokenize(src);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_TokenizeMultilingual)->Unit(benchmark::kMillisecond);

void BM_KeywordLookup(benchmark::State& state) {
    // Keywords are mixed with ordinary names, so both hits and misses are timed.
    const char* words[] = {"bind", "x", "total_weight", "ผูก", "speed", "return", "束縛",
                           "item", "เปลี่ยนแปลง", "world", "veröffentlichen", "i"};
    for (auto _ : state) {
        for (const char* w : words) benchmark::DoNotOptimize(tovu::lang::keyword_kind(w));
    }
    // One iteration looks up all 12 words: the reported time covers 12 lookups, while the item
    // rate counts single ones.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * std::size(words)));
}
BENCHMARK(BM_KeywordLookup);

}  // namespace
