// The mix analysis job: every track with material measured as it sounds
// alone, and the whole mix through the master chain with its limiting
// stage taken out, scanned for loudness and true peak, passed through a
// model of that stage and measured again. The whole mix renders first and
// gives the tracks whose part of it is exactly their sound alone; only the
// others are rendered alone again (one worker per processor). It works on
// a document snapshot and never touches the workstation state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/dsp/true_peak.h"
#include "daw/engine/background_job.h"
#include "daw/engine/engine_load.h"
#include "daw/project/doc.h"
#include "daw/project/load.h"
#include "mix/loudness_scan.h"

namespace tovu::mix {

struct MixAnalysis {
    std::vector<std::pair<std::size_t, daw::MixMeasure>> tracks;  // by track index
    std::optional<LoudnessScan> loudness;  // the mix before limiting, at unity master gain
    daw::MixMeasure master;                // after the limiter model; true_peak_db filled
    double seconds = 0.0;
};

// The job's shared record: progress, stage text, cancel and the analysis
// or the error text it ended with.
using MixJob = daw::BackgroundJob<std::shared_ptr<const MixAnalysis>>;

struct MixRequest {
    daw::ProjectDoc document;
    std::optional<std::string> project_folder;
    daw::AudioCache audio_cache;
    std::shared_ptr<MixJob> job;
    double longest_seconds = 150.0;
    float sample_rate = 48000.0f;
};

// The job's body: the analysis, or the reason it has none.
MixJob::Outcome mix_analysis_job(const MixRequest& request, daw::JobTicker& ticker);
// Runs mix_analysis_job on a background job thread named "tovu-mix"; an
// unexpected failure ends it with "the analysis crashed". The error text
// when no thread could be started.
std::optional<std::string> start_mix_job(MixRequest request);

// The true peak (dBTP) of interleaved stereo through the limiter's 4x
// detector, its interpolators flushed with 12 silent frames.
float true_peak_db(std::span<const float> stereo);

// true_peak_db fed a piece (interleaved stereo, whole frames) at a time.
class TruePeakMeter {
public:
    TruePeakMeter();
    void add(std::span<const float> stereo);
    // The interpolators flushed, and the peak; the meter is spent.
    float finish_db();

private:
    daw::TruePeakFir fir_;
    float peak_ = 0.0f;
};

}  // namespace tovu::mix
