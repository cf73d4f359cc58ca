// Reply readers over a 10 MB reply: every step must stay linear.
#include <benchmark/benchmark.h>

#include <string>

#include "assist/artic_reply.h"
#include "assist/import_reply.h"
#include "assist/reply_text.h"
#include "assist/tool_calls.h"

namespace {

const std::string& big_reply() {
    // Built on the first call and shared by the three reader benchmarks, so their byte rates refer
    // to identical text.
    static const std::string s = [] {
        std::string r = "<think>" + std::string(5'000'000, 'x') + "</think>[";
        // The array part is about 5 MB, roughly 189,000 entries. The index wraps at 2000, so each
        // one comes back more than 90 times and the readers meet many duplicates.
        for (int i = 0; r.size() < 10'000'000; ++i) r += "{\"p\":" + std::to_string(i % 2000) + ",\"pattern\":\"arc\"},";
        // Closes the array after the loop's trailing comma, with an entry that has an index but no
        // pattern.
        r += "{\"p\":1}]";
        return r;
    }();
    return s;
}

// Each block is 16 bytes, so the text is exactly 625,000 blocks with nothing between them. Removal
// that shifted the remaining text once per block would take quadratic time here.
const std::string& many_thinks() {
    static const std::string s = [] {
        std::string r;
        while (r.size() < 10'000'000) r += "<think>a</think>";
        return r;
    }();
    return s;
}

void BM_ArticReply10MB(benchmark::State& st) {
    const std::string& reply = big_reply();  // built outside the timed loop
    for (auto _ : st) benchmark::DoNotOptimize(tovu::assist::read_artic_reply(reply));
    // The rate counts the whole reply, including the 5 MB think block that makes up its first
    // half.
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * big_reply().size()));
}
BENCHMARK(BM_ArticReply10MB)->Unit(benchmark::kMillisecond);

void BM_ImportReply10MB(benchmark::State& st) {
    const std::string& reply = big_reply();  // built outside the timed loop
    for (auto _ : st) benchmark::DoNotOptimize(tovu::assist::parse_import_reply(reply));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * big_reply().size()));
}
BENCHMARK(BM_ImportReply10MB)->Unit(benchmark::kMillisecond);

void BM_ToolReply10MB(benchmark::State& st) {
    const std::string& reply = big_reply();  // built outside the timed loop
    for (auto _ : st) benchmark::DoNotOptimize(tovu::assist::parse_tool_reply(reply));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * big_reply().size()));
}
BENCHMARK(BM_ToolReply10MB)->Unit(benchmark::kMillisecond);

void BM_ThinkRemoval10MB(benchmark::State& st) {
    const std::string& reply = many_thinks();  // built outside the timed loop
    for (auto _ : st) benchmark::DoNotOptimize(tovu::assist::remove_think_blocks(reply));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * many_thinks().size()));
}
BENCHMARK(BM_ThinkRemoval10MB)->Unit(benchmark::kMillisecond);

}  // namespace
