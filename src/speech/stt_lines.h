// The recogniser's answers, one JSON object per line: what each line does
// to a job, and the model list of its "models" command. Lines that do not
// parse, or have no or another "type", change nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "speech/stt_job.h"

namespace tovu::speech {

// Applies one output line (without its line break) to the job's fields.
void apply_stt_line(SttJobData& job, std::string_view line);

struct SttModel {
    std::string name;
    double size_mb = 0;
};

// The models of the first "models" line of the output; empty without one.
std::vector<SttModel> parse_stt_models(std::string_view output);

// Splits output into lines at "\n", dropping one "\r" before it; a last
// line without a break counts.
std::vector<std::string_view> split_output_lines(std::string_view output);

}  // namespace tovu::speech
