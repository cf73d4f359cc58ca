/*
 * Turns the recogniser's output into job fields and model lists. Each line is parsed by itself,
 * and members that are missing or of the wrong type mostly read as 0 or an empty string instead of
 * failing. No lock is taken here: a caller that shares the job must hold the job's lock around
 * apply_stt_line, as run_job does.
 */
#include "speech/stt_lines.h"

#include <algorithm>
#include <optional>

#include "json/error.h"
#include "json/value.h"

namespace tovu::speech {

namespace {

// Valid JSON that is not an object, such as a bare number, is refused like a line that does not
// parse.
std::optional<json::Value> parse_line(std::string_view line) {
    try {
        json::Value v = json::parse(line);
        if (v.is_object()) return v;
    } catch (const json::ParseError&) {
    }
    return std::nullopt;
}

double member_number(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m && m->is_number() ? m->as_double() : 0.0;
}

std::string member_text(const json::Value& v, std::string_view key) {
    const json::Value* m = v.find(key);
    return m && m->is_string() ? m->as_string() : std::string();
}

double item_number(const json::Value& arr, std::size_t i) {
    return arr.is_array() && i < arr.items().size() && arr.items()[i].is_number() ? arr.items()[i].as_double() : 0.0;
}

std::string item_text(const json::Value& arr, std::size_t i) {
    return arr.is_array() && i < arr.items().size() && arr.items()[i].is_string() ? arr.items()[i].as_string()
                                                                                 : std::string();
}

}  // namespace

std::vector<std::string_view> split_output_lines(std::string_view output) {
    // The views point into the caller's text, which must outlive them. "a\r\nb\r" gives "a" and
    // "b\r", because a "\r" is dropped only when a "\n" follows it.
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t nl = output.find('\n');
        std::string_view line = output.substr(0, nl);
        output = nl == std::string_view::npos ? std::string_view{} : output.substr(nl + 1);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

void apply_stt_line(SttJobData& job, std::string_view line) {
    const auto v = parse_line(line);
    if (!v) return;
    const std::string type = member_text(*v, "type");
    if (type == "info") {
        job.info = member_text(*v, "message");
    } else if (type == "segment") {
        job.segments.push_back({member_number(*v, "start"), member_number(*v, "end"), member_text(*v, "text")});
        // A word is an array in the order start, end, text, probability; missing items read as 0
        // or empty.
        if (const json::Value* words = v->find("words"); words && words->is_array())
            for (const json::Value& w : words->items())
                job.words.push_back({item_text(w, 2), item_number(w, 0), item_number(w, 1), item_number(w, 3)});
    } else if (type == "progress") {
        const double total = member_number(*v, "total");
        // 3 of 4 gives 0.75; a total that is missing or 0 gives 0 and avoids the division.
        job.progress = total > 0 ? std::clamp(member_number(*v, "done") / total, 0.0, 1.0) : 0.0;
    } else if (type == "done") {
        job.language = member_text(*v, "language");
        // This does not set job.done: run_job does so once the process has been reaped.
        job.progress = 1.0;
    } else if (type == "error") {
        const json::Value* m = v->find("message");
        job.error = m && m->is_string() ? m->as_string() : std::string("failed");
    }
}

std::vector<SttModel> parse_stt_models(std::string_view output) {
    std::vector<SttModel> models;
    for (std::string_view line : split_output_lines(output)) {
        const auto v = parse_line(line);
        if (!v || member_text(*v, "type") != "models") continue;
        const json::Value* list = v->find("models");
        // The first "models" line settles the answer, even when its list is missing.
        if (!list || !list->is_array()) return models;
        for (const json::Value& m : list->items()) {
            if (!m.is_object()) {
                // An entry that is no object still takes its place in the list, with default
                // fields.
                models.push_back({});
                continue;
            }
            models.push_back({member_text(m, "name"), member_number(m, "size_mb")});
        }
        return models;
    }
    return models;
}

}  // namespace tovu::speech
