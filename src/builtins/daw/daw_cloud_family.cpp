// The daw_cloud_ commands: sign-in, account check and project upload as
// one background job at a time, its poll, and the project's lyric texts for
// the cloud page.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "builtins/daw/daw_cloud_family.h"
#include "builtins/daw/daw_state.h"
#include "daw/cloud/cloud_job.h"
#include "daw/cloud/http_client.h"

namespace tovu::runtime {

namespace {

using daw::cloud::CloudJobSlot;
using daw::cloud::CloudOutcome;

// The optional list of form fields: items taken two at a time; a pair led
// by something other than a text is skipped, a lone last item ignored.
daw::cloud::Fields upload_fields(const DawArgs& args, std::size_t i) {
    daw::cloud::Fields fields;
    if (!has_arg(args, i) || args[i].kind != DawValue::List) return fields;
    const std::vector<DawValue>& items = args[i].list;
    for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
        if (items[k].kind != DawValue::Text) continue;
        DawArgs second{items[k + 1]};
        fields.emplace_back(items[k].text, arg_str(second, 0));
    }
    return fields;
}

// The process must not end while a request is inside the HTTP client:
// the client's libraries tear themselves down at exit, under the running
// transfer. They are started here, on the thread that ends the process,
// and the exit handler registered after them runs before their clean-up:
// it stops the transfer and waits for the job.
void finish_cloud_job_at_exit() {
    daw::cloud::http_stop_all();
    CloudJobSlot::process_slot().wait_for_job();
}

void prepare_for_requests() {
    static std::once_flag once;
    std::call_once(once, [] {
        daw::cloud::http_prepare();
        std::atexit(finish_cloud_job_at_exit);
    });
}

}  // namespace

std::span<const std::string_view> daw_cloud_command_names() {
    static constexpr std::string_view kNames[] = {"daw_cloud_login", "daw_cloud_me", "daw_cloud_upload",
                                                  "daw_cloud_poll", "daw_cloud_lyrics"};
    return kNames;
}

DawReply daw_cloud_family(DawState& st, std::string_view name, const DawArgs& args) {
    CloudJobSlot& slot = CloudJobSlot::process_slot();
    if (name == "daw_cloud_login") {
        prepare_for_requests();
        std::string site = arg_str(args, 0), login = arg_str(args, 1), password = arg_str(args, 2);
        bool started = slot.start("Signing in", [site, login, password](std::atomic<std::uint32_t>&) {
            return daw::cloud::cloud_login(site, login, password);
        });
        return DawValue::flag(started);
    }
    if (name == "daw_cloud_me") {
        prepare_for_requests();
        std::string site = arg_str(args, 0), token = arg_str(args, 1);
        bool started = slot.start("Checking the account", [site, token](std::atomic<std::uint32_t>&) {
            return daw::cloud::cloud_me(site, token);
        });
        return DawValue::flag(started);
    }
    if (name == "daw_cloud_upload") {
        std::string site = arg_str(args, 0), token = arg_str(args, 1), path = arg_str(args, 2);
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
            st.status = "Save to Cloud: save the project first";
            return DawValue::num(0);
        }
        if (auto refused = daw::cloud::upload_folder_refusal(path);
            refused && *refused == daw::cloud::kOwnFolderFirst) {
            st.status = *refused;
            return DawValue::num(0);
        }
        daw::cloud::Fields fields = upload_fields(args, 3);
        prepare_for_requests();
        bool started = slot.start("Uploading", [site, token, path, fields](std::atomic<std::uint32_t>& progress) {
            return daw::cloud::cloud_upload(site, token, path, fields, progress);
        });
        return DawValue::flag(started);
    }
    if (name == "daw_cloud_poll") {
        daw::cloud::CloudPoll p = slot.poll();
        return DawValue::items({DawValue::num(p.state), DawValue::str(p.text), DawValue::num(p.progress),
                                DawValue::str(p.reply)});
    }
    if (name == "daw_cloud_lyrics") {
        auto lock = st.lock();
        return DawValue::str(daw::cloud::project_lyrics_text(st.engine().project));
    }
    return daw_unknown(name);
}

}  // namespace tovu::runtime
