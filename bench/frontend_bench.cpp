// Front-end throughput (lexer + parser) on about one megabyte of generated
// tovu source mixing keyword languages.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lang/lexer.h"
#include "lang/parser.h"

namespace {

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

// One unit per keyword language; "@" becomes a running number so names differ.
const char* const kUnits[] = {
    // English
    "fn update_@(world, delta) {\n"
    "    bind speed = world.player.speed * 1.25 + delta  // scaled\n"
    "    if speed >= max_speed && !world.paused { return clamp(speed, 0, 99) }\n"
    "    else if speed < 0 { return 0 } else { log(\"speed\", speed) }\n"
    "    for item in world.items { bind total = total + item.weight % 7 }\n"
    "    match state { ok(v) => v, bad(e) => print(\"error: \" + e), _ => \"fallback \\\"value\\\"\\n\" }\n"
    "    while n > 0 { bind n = n - 1 }\n"
    "    bind xs = [1, 2, 3, \"four\", true]\n"
    "    bind add = |a, b| a + b\n"
    "    return util::helper(xs[0], add(1, 2)).len()\n"
    "}\n"
    "bind limit_@ = { bind a = 10; a * 2 }\n",
    // Thai
    "ฟังก์ชัน คำนวณ_@(ค่า, จำนวน) {\n"
    "    ผูก ผลรวม = ค่า * 2.5 + จำนวน  # ผลรวมทั้งหมด\n"
    "    ถ้า ผลรวม > 100 { คืน จริง } มิฉะนั้น { คืน เท็จ }\n"
    "}\n",
    // Japanese
    "関数 計算_@(値) { 束縛 結果 = 値 + 1; 戻る 結果 }\n",
    // Russian
    "функция шаг_@(x) { если x < 10 { вернуть x } иначе { вернуть 0 } }\n",
    // French
    "fonction double_@(x) { lier y = x * 2; si y > 3 { retourner y } sinon { retourner \"petit\" } }\n",
    // Items of every other kind
    "form Point_@ { x: Float, y: Float }\n"
    "choose Shape_@ { Circle(Float), Rect(Float, Float), Dot }\n"
    "type Score_@ as List<Float>\n"
    "mod geo_@ { fn area(s) { match s { Circle(r) => 3.14 * r * r, Rect(w, h) => w * h, _ => 0 } } }\n",
};

std::string generated_source() {
    std::string src;
    std::size_t n = 0;
    while (src.size() < (1u << 20)) {
        for (const char* unit : kUnits) {
            std::string u = unit;
            replace_all(u, "@", std::to_string(n++));
            src += u;
        }
    }
    return src;
}

const std::string& source() {
    static const std::string src = generated_source();
    return src;
}

bool parses(benchmark::State& state) {
    auto check = tovu::lang::tokenize_and_parse(source());
    if (!check.ok()) {
        state.SkipWithError(check.error->c_str());
        return false;
    }
    state.counters["items"] = static_cast<double>(check.items.size());
    return true;
}

// tokenize_and_parse itself; freeing the tree it returns is left out of the
// timing (see BM_TokenizeParseAndFree for the whole cycle).
void BM_TokenizeAndParse(benchmark::State& state) {
    const std::string& src = source();
    if (!parses(state)) return;
    for (auto _ : state) {
        auto result = tovu::lang::tokenize_and_parse(src);
        benchmark::DoNotOptimize(result.items.data());
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_TokenizeAndParse)->Unit(benchmark::kMillisecond);

// Parsing and freeing the tree again, as a program that reparses would.
void BM_TokenizeParseAndFree(benchmark::State& state) {
    const std::string& src = source();
    if (!parses(state)) return;
    for (auto _ : state) {
        auto result = tovu::lang::tokenize_and_parse(src);
        benchmark::DoNotOptimize(result.items.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_TokenizeParseAndFree)->Unit(benchmark::kMillisecond);

// The parser alone, over a token list that stays with the caller (texts are
// copied into the tree); freeing the tree is left out of the timing.
void BM_ParseTokens(benchmark::State& state) {
    const std::string& src = source();
    if (!parses(state)) return;
    const std::vector<tovu::lang::Token> tokens = tovu::lang::tokenize(src);
    for (auto _ : state) {
        auto result = tovu::lang::parse_program(tokens);
        benchmark::DoNotOptimize(result.items.data());
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_ParseTokens)->Unit(benchmark::kMillisecond);

}  // namespace
