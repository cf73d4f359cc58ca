// The speech-to-text built-ins: jobs run by the outside recogniser
// (speech/stt_runner.h) and read through the process-wide job table.
#include <cmath>

#include "builtins/gfx/canvas_args.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "runtime/interpreter.h"
#include "speech/stt_job.h"
#include "speech/stt_results.h"
#include "speech/stt_runner.h"

namespace tovu::runtime {

namespace {

// The job of the first argument's text, and a copy of its fields.
std::optional<speech::SttJobData> job_data(const Args& args) {
    // Each query looks the job up again and takes a new copy, so values read by two calls, such as
    // progress and then done, can come from different moments of a running job.
    auto job = speech::find_stt_job(arg_text(args, 0));
    if (!job) return std::nullopt;
    return speech::snapshot(*job);
}

// The list is flat with three items a cue: cue k has its start at 3k, its end at 3k + 1 and its
// text at 3k + 2.
Value cue_list(const std::vector<speech::Cue>& cues) {
    std::vector<Value> out;
    out.reserve(cues.size() * 3);
    for (const speech::Cue& c : cues) {
        out.push_back(Value::number(c.start));
        out.push_back(Value::number(c.end));
        out.push_back(Value::str(c.text));
    }
    return Value::list(std::move(out));
}

}  // namespace

BuiltinResult builtin_stt_available(Interpreter&, Args&) { return Value::boolean(speech::stt_available()); }

BuiltinResult builtin_stt_models(Interpreter&, Args&) {
    // Two items a model, the name and then the size, so model k starts at 2k.
    std::vector<Value> out;
    for (const speech::SttModel& m : speech::stt_models()) {
        out.push_back(Value::str(m.name));
        out.push_back(Value::number(m.size_mb));
    }
    return Value::list(std::move(out));
}

BuiltinResult builtin_stt_start(Interpreter&, Args& args) {
    // Word timing stays on when the fourth argument is absent or is neither a number nor a
    // boolean.
    bool words = true;
    if (args.size() >= 4) {
        // Written as "not below 0.5" so that NaN counts as on: 0.4 turns words off, while 0.5 and
        // NaN leave them on.
        if (args[3].is_number()) words = !(args[3].as_number() < 0.5);
        else if (args[3].kind() == Value::Bool) words = args[3].as_bool();
    }
    return Value::str(speech::stt_start(arg_text(args, 0), arg_text(args, 1, "small"), arg_text(args, 2, "auto"), words));
}

BuiltinResult builtin_stt_cancel(Interpreter&, Args& args) {
    speech::stt_cancel(arg_text(args, 0));
    // The answer is true whether or not the text named a job, so it does not confirm that anything
    // was cancelled.
    return Value::boolean(true);
}

BuiltinResult builtin_stt_poll(Interpreter&, Args& args) {
    const auto j = job_data(args);
    return Value::number(j ? j->progress : 0.0);
}

BuiltinResult builtin_stt_done(Interpreter&, Args& args) {
    const auto j = job_data(args);
    // An unknown job counts as done, so a script that loops until done comes to an end instead of
    // waiting for ever. builtin_stt_error then tells it that there is no such job.
    return Value::boolean(j ? j->done : true);
}

BuiltinResult builtin_stt_error(Interpreter&, Args& args) {
    const auto j = job_data(args);
    return Value::str(j ? j->error : std::string("no such job"));
}

BuiltinResult builtin_stt_info(Interpreter&, Args& args) {
    const auto j = job_data(args);
    return Value::str(j ? j->info : std::string());
}

BuiltinResult builtin_stt_language(Interpreter&, Args& args) {
    const auto j = job_data(args);
    return Value::str(j ? j->language : std::string());
}

BuiltinResult builtin_stt_segments(Interpreter&, Args& args) {
    std::vector<Value> out;
    if (const auto j = job_data(args))
        for (const speech::SttSegment& s : j->segments) {
            out.push_back(Value::number(s.start));
            out.push_back(Value::number(s.end));
            out.push_back(Value::str(s.text));
        }
    return Value::list(std::move(out));
}

// Four items a word, unlike the three of a segment: the probability of word k is at 4k + 3, so
// that of word 1 is item 7. An unknown job gives an empty list.
BuiltinResult builtin_stt_words(Interpreter&, Args& args) {
    std::vector<Value> out;
    if (const auto j = job_data(args))
        for (const speech::SttWord& w : j->words) {
            out.push_back(Value::number(w.start));
            out.push_back(Value::number(w.end));
            out.push_back(Value::str(w.text));
            out.push_back(Value::number(w.probability));
        }
    return Value::list(std::move(out));
}

BuiltinResult builtin_stt_srt(Interpreter&, Args& args) {
    std::uint64_t max_chars = 42;
    if (args.size() >= 2) {
        // A bad limit fails the call even when the job does not exist, because it is read before
        // the lookup.
        auto m = arg_number(args, 1, 42);
        if (!m) return m.take_flow();
        max_chars = u64(m.value());
    }
    const auto j = job_data(args);
    if (!j) return Value::str("");
    return Value::str(speech::srt_text(speech::stt_srt_cues(*j, max_chars)));
}

BuiltinResult builtin_stt_align(Interpreter&, Args& args) {
    const auto j = job_data(args);
    // An unknown job is replaced by a default-built one, so the text in argument 1 still goes
    // through stt_align and the outcome is decided there, with no early return here.
    return cue_list(speech::stt_align(j.value_or(speech::SttJobData{}), arg_text(args, 1)));
}

BuiltinResult builtin_stt_align_srt(Interpreter&, Args& args) {
    const auto j = job_data(args);
    // Takes the cues from the same call as builtin_stt_align and differs only in giving them as
    // one SRT text.
    return Value::str(speech::srt_text(speech::stt_align(j.value_or(speech::SttJobData{}), arg_text(args, 1))));
}

}  // namespace tovu::runtime
