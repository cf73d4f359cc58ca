/*
 * Lists MIDI inputs and connects to them through RtMidi's ALSA back end. make_input checks the
 * sequencer device and builds a client whose later errors go to an ErrorSink. input_ports uses
 * such a client briefly, while connect_input hands client and sink to an RtMidiConnection.
 * Messages then pass from RtMidi's input thread through deliver to the caller's callback until the
 * connection is destroyed.
 */
#include "platform_midi/rtmidi_host.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace tovu::platform {

namespace {

// RtMidi reports through this instead of throwing once it is installed;
// warnings would otherwise go to standard error.
struct ErrorSink {
    std::string text;
    bool failed = false;
};

void on_rtmidi_error(RtMidiError::Type type, const std::string& text, void* user) {
    auto* sink = static_cast<ErrorSink*>(user);
    // Warnings leave the sink untouched, so a set flag means a real error.
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    sink->failed = true;
    sink->text = text;
}

std::unique_ptr<RtMidiIn> make_input(const std::string& client_name, ErrorSink& sink, std::string& error) {
    // Without the sequencer device ALSA and RtMidi would each print their
    // complaint to standard error before failing.
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) {
        error = "no MIDI sequencer (/dev/snd/seq)";
        return nullptr;
    }
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, client_name, 1024);
        // The constructor above runs before this callback is installed, so its failures arrive as
        // exceptions and are caught below. Later errors land in the sink, which must therefore
        // outlive the returned client.
        in->setErrorCallback(&on_rtmidi_error, &sink);
        return in;
    } catch (const RtMidiError& e) {
        error = e.getMessage();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return nullptr;
}

class RtMidiConnection final : public MidiConnection {
public:
    RtMidiConnection(std::unique_ptr<RtMidiIn> in, std::unique_ptr<ErrorSink> sink, MidiMessageCallback callback)
        : sink_(std::move(sink)), callback_(std::move(callback)), in_(std::move(in)) {}
    ~RtMidiConnection() override {
        // Closing the port joins RtMidi's input thread, so no callback runs
        // once this returns (cancelling the callback first would race it).
        in_->closePort();
        in_.reset();
    }

    bool open(unsigned index, std::string& error) {
        // RtMidi drops SysEx, timing and active sensing messages by default; the three false
        // values let them through.
        in_->ignoreTypes(false, false, false);
        // Set before the port opens, so that the first message already goes to deliver instead of
        // RtMidi's queue. RtMidi keeps the raw pointer, so this object must not move.
        in_->setCallback(&RtMidiConnection::deliver, this);
        in_->openPort(index, "in");
        // With the error callback installed, a failed openPort returns normally; the flag is what
        // tells.
        if (sink_->failed) {
            error = sink_->text;
            return false;
        }
        return true;
    }

private:
    static void deliver(double stamp, std::vector<unsigned char>* message, void* user) {
        auto* self = static_cast<RtMidiConnection*>(user);
        // The bytes belong to RtMidi and are good only during the call, so a callback that needs
        // them later must copy them.
        if (!message) return;
        self->callback_(stamp, message->data(), message->size());
    }

    // The client holds a raw pointer to this sink. Moving the unique_ptr leaves the sink itself at
    // the same address.
    std::unique_ptr<ErrorSink> sink_;
    MidiMessageCallback callback_;
    std::unique_ptr<RtMidiIn> in_;
};

class RtMidiHost final : public MidiHost {
public:
    std::vector<std::optional<std::string>> input_ports() override {
        ErrorSink sink;
        std::string error;
        auto in = make_input("tovu-daw-list", sink, error);
        if (!in) return {};
        std::vector<std::optional<std::string>> out;
        const unsigned n = in->getPortCount();
        for (unsigned i = 0; i < n; ++i) {
            // Cleared for each port so that one failure does not blank the names after it.
            sink.failed = false;
            std::string name = in->getPortName(i);
            // An unnamed port keeps its place in the list, because connect_input takes the
            // position as its index.
            if (sink.failed || name.empty()) out.emplace_back(std::nullopt);
            else out.emplace_back(std::move(name));
        }
        return out;
    }

    std::unique_ptr<MidiConnection> connect_input(std::size_t index, std::string_view client_name,
                                                  MidiMessageCallback callback, std::string& error) override {
        auto sink = std::make_unique<ErrorSink>();
        auto in = make_input(std::string(client_name), *sink, error);
        if (!in) return nullptr;
        // Ports may have gone since they were listed: with two left, index 2 is refused. The check
        // also keeps the cast to unsigned below from losing bits.
        if (index >= in->getPortCount()) {
            error = "MIDI port " + std::to_string(index) + " is gone";
            return nullptr;
        }
        auto conn = std::make_unique<RtMidiConnection>(std::move(in), std::move(sink), std::move(callback));
        if (!conn->open(static_cast<unsigned>(index), error)) return nullptr;
        return conn;
    }
};

}  // namespace

std::unique_ptr<MidiHost> make_rtmidi_host() { return std::make_unique<RtMidiHost>(); }

}  // namespace tovu::platform
