// "Tovu Voice" (kind "voice"): a formant singer. Every note is sung on its
// lyric syllable (plain letters or IPA, "-" between syllables, a leading "~"
// to carry on from the note before) or on a plain vowel. Up to eight
// singers share the notes; a built-in arpeggiator can play the held notes
// instead. 30 parameters; eleven presets from the Voice bank.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/inst/voice_engine.h"

namespace tovu::daw {

struct VoiceArpNote {
    float velocity = 0.0f;
    std::uint8_t key = 0;
    float pan = 0.0f;
};

struct VoiceSlot {
    bool active = false;
    std::uint8_t key = 0;
};

class TovuVoice final : public Instrument {
public:
    static constexpr std::uint64_t kArpIdle = std::numeric_limits<std::uint64_t>::max();

    explicit TovuVoice(float sample_rate);

    void note_on(std::uint8_t key, float velocity) override;
    void note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff,
                      float reso) override;
    // `length` is the note's length in samples, 0 when unknown.
    void note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                       std::string_view lyric, float length) override;
    void note_off(std::uint8_t key) override;
    void note_bend(std::uint8_t key, float semitones) override;
    void note_pressure(std::uint8_t key, float pressure) override;
    void note_timbre(std::uint8_t key, float timbre) override;
    void all_notes_off() override;
    void set_tempo(double bpm) override;
    bool quiet_hint() const override { return false; }
    void render(std::span<float> block) override;

    ParamViews params() const override;
    void set_param(std::string_view name, float value) override;
    std::string_view name() const override { return "Tovu Voice"; }
    std::span<const std::string_view> preset_names() const override;
    void load_preset(std::string_view name) override;
    std::vector<float> plot(std::string_view view, unsigned points) const override;
    void set_params(std::span<const OwnedParam> pairs) override;

    // round(voices * 7) + 1.
    unsigned singer_count() const;
    std::size_t engine_count() const { return engines_.size(); }
    const VoiceEngine& engine(std::size_t i) const { return engines_[i]; }
    const VoiceSlot& slot(std::size_t i) const { return slots_[i]; }
    double tempo() const { return tempo_; }
    std::uint64_t arp_step_left() const { return arp_until_step_; }
    std::uint64_t arp_gate_left() const { return arp_gate_left_; }
    std::uint64_t arp_steps() const { return arp_counter_; }
    const std::vector<VoiceArpNote>& arp_held() const { return arp_held_; }
    const std::string& arp_lyric() const { return arp_lyric_; }

private:
    bool arp_on() const { return params_[kVpArp] > 0.5f; }
    void sync_slots();
    void synth_note_on(std::uint8_t key, float velocity, float pan, std::string_view lyric,
                       float length);
    void synth_note_off(std::uint8_t key);
    void arp_step();
    void release_arp_note();
    void render_engines(std::span<float> chunk);
    template <typename F>
    void for_latest_key(std::uint8_t key, F&& f);

    VoiceParams params_;
    std::vector<VoiceEngine> engines_;
    std::vector<VoiceSlot> slots_;
    std::vector<std::uint64_t> stamps_;
    std::vector<std::uint8_t> started_;
    std::uint64_t note_counter_ = 0;

    std::vector<VoiceArpNote> arp_held_;
    std::string arp_lyric_;
    std::uint64_t arp_counter_ = 0;
    std::uint64_t arp_until_step_ = kArpIdle;
    std::uint64_t arp_gate_left_ = 0;
    bool arp_sounding_ = false;
    std::uint8_t arp_key_ = 0;

    double tempo_ = 120.0;
    float sample_rate_;
    std::uint32_t random_ = 0x5EED1234u;
};

}  // namespace tovu::daw
