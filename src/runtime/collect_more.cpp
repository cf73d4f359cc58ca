/*
 * Gathers attribute texts, arguments, queued strings, function names and star points into lists.
 * Most functions copy from input they leave alone; collect_string_iter moves the strings out and
 * empties its queue.
 */
#include <cmath>
#include <cstdio>

#include "runtime/collect.h"
#include "runtime/interpreter.h"
#include "speech/stt_results.h"

namespace tovu::runtime {

std::vector<char32_t> stt_collect_chars(std::string_view text) { return speech::stt_letters(text); }

std::vector<std::string> convert_svg_collect_paths(const std::vector<std::string>& elements, std::string_view attr) {
    std::string marker(attr);
    marker += "=\"";
    std::vector<std::string> out;
    out.reserve(elements.size());
    for (const std::string& e : elements) {
        std::size_t at = e.find(marker);
        if (at == std::string::npos) continue;
        std::size_t from = at + marker.size();
        std::size_t to = e.find('"', from);
        // Without a closing quote the rest of the element is taken. Only the first match in an
        // element counts.
        out.push_back(e.substr(from, to == std::string::npos ? std::string::npos : to - from));
    }
    return out;
}

std::vector<std::string> cli_arg_collect(const std::vector<std::string>& argv) { return argv; }

std::vector<Value> get_args_collect(const std::vector<std::string>& argv) {
    std::vector<Value> out;
    out.reserve(argv.size());
    for (const std::string& a : argv) out.push_back(Value::str(a));
    return out;
}

std::vector<std::string> collect_string_iter(std::deque<std::string>& queue) {
    std::vector<std::string> out;
    out.reserve(queue.size());
    for (std::string& s : queue) out.push_back(std::move(s));
    // The moved-from strings are still in the queue until this removes them.
    queue.clear();
    return out;
}

std::vector<std::string> script_load_collect(const Interpreter& interp, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& entry : interp.functions)
        if (std::string_view(entry.first).starts_with(prefix)) out.push_back(entry.first);
    return out;
}

std::vector<std::string> viz_star_points(float cx, float cy, float r, unsigned from, unsigned to) {
    std::vector<std::string> out;
    // Also keeps the unsigned `to - from` below from wrapping round to a huge size.
    if (to <= from) return out;
    out.reserve(2 * static_cast<std::size_t>(to - from));
    constexpr float kDeg = 3.14159265358979323846f / 180.0f;
    auto point = [&](float degrees, float dist) {
        const float a = degrees * kDeg;
        // Room for the widest finite floats: 43 characters each, a comma and the ending zero make
        // 88.
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.2f,%.2f", static_cast<double>(cx + std::cos(a) * dist),
                      static_cast<double>(cy + std::sin(a) * dist));
        out.emplace_back(buf);
    };
    for (unsigned i = from; i < to; ++i) {
        // With centre 50,50 and r = 10, index 0 gives -90 degrees and "50.00,40.00", then the
        // inner point at -54 degrees and distance 4.2, "52.47,46.60".
        const float outer = 72.0f * static_cast<float>(i) - 90.0f;
        point(outer, r);
        point(outer + 36.0f, 0.42f * r);
    }
    return out;
}

}  // namespace tovu::runtime
