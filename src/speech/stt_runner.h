// Running the recogniser: its data folder and script file, the choice of
// Python interpreter, the availability test, the model listing, and jobs
// started on a worker thread and stopped with their whole process group.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "speech/stt_lines.h"

namespace tovu::speech {

// LOCALAPPDATA/TovuDesk/stt, else HOME/.local/share/tovudesk/stt, else a
// folder of this user's own under the temporary folder
// ("tovudesk-stt-<uid>", created 0700 and refused when anyone else owns it
// or can enter it), since a script is later run from there.
std::string stt_data_dir(const platform::Environment& env = platform::process_environment());

// The script's path after making sure the file holds exactly the embedded
// script (written only when it differs); "" with the reason in `error`
// when it cannot be.
std::string write_stt_script(std::string& error, const platform::Environment& env = platform::process_environment());
const std::string& stt_script_text();

// TOVU_STT_PYTHON when set, else the data folder's venv interpreter when it
// exists, else "python" from the search path.
std::string find_stt_python(const platform::Environment& env = platform::process_environment());

// Whether the interpreter imports faster_whisper; a yes is remembered per
// interpreter path, a no is tested again.
bool stt_available();
std::vector<SttModel> stt_models();

// The job id, or "" when the script cannot be written.
std::string stt_start(const std::string& audio_path, const std::string& model, const std::string& language,
                      bool words);
// Marks the job cancelled and stops its recogniser; unknown ids do nothing.
void stt_cancel(std::string_view id);

}  // namespace tovu::speech
