/*
 * Answers the song assistant's workstation commands. run_assist_daw_command first handles the
 * names that need a song file or the instrument catalogue, then passes the remaining ones, with
 * their arguments as texts, to the assistant's own command bodies. A path goes through
 * import_song_of, which reads and imports the file and has assist_song_of convert the result; that
 * song feeds the prompts, the genre guess and the instrument choice. The one thing kept between
 * calls is the list of names, built on first use.
 */
#include "builtins/daw/assist_commands.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <span>

#include "aitools/import_choice.h"
#include "aitools/role_palette.h"
#include "assist/commands.h"
#include "assist/import_describe.h"
#include "assist/import_prompt.h"
#include "assist/import_style.h"
#include "songfile/import_file.h"
#include "json/number_text.h"
#include "platform/number_cast.h"
#include "platform/file_read.h"
#include "text/ascii_case.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::runtime {

namespace {

// A text is cloned, a number written out, anything else is the empty text.
std::string arg_text(const DawValue& v) {
    if (v.kind == DawValue::Text) return v.text;
    if (v.kind == DawValue::Number) {
        char buf[64];
        // With no format given, to_chars takes the shorter of plain and scientific form, so 1e21
        // becomes "1e+21", where daw_number_text would write all the digits. A double needs at
        // most 24 characters this way, so the buffer cannot run out.
        auto r = std::to_chars(buf, buf + sizeof buf, v.number);
        return std::string(buf, r.ptr);
    }
    return {};
}

// Reads a missing argument, a list or a text that is no decimal as 0. A Number passes through even
// when it is infinite or NaN, unlike in arg_f64.
double arg_number(const std::vector<DawValue>& args, std::size_t i) {
    if (i >= args.size()) return 0;
    if (args[i].kind == DawValue::Number) return args[i].number;
    if (args[i].kind == DawValue::Text) return json::parse_decimal(args[i].text).value_or(0);
    return 0;
}

DawValue text_value(std::string s) {
    DawValue out;
    out.kind = DawValue::Text;
    out.text = std::move(s);
    return out;
}

// The song of a file as the import assistant reads it, or nothing when the
// file cannot be read or is no song file.
std::optional<assist::ImportSong> import_song_of(const std::string& path) {
    platform::FileReadResult read = platform::read_file(path, daw::kMaxSongFileBytes);
    if (!read.ok()) return std::nullopt;
    // The span only views read.bytes, so the read result has to stay alive until the import is
    // done.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size());
    daw::ImportOutcome outcome = daw::import_file(path, bytes);
    const auto* result = std::get_if<daw::ImportResult>(&outcome);
    if (result == nullptr) return std::nullopt;
    return assist_song_of(*result);
}

std::string file_name_of(const std::string& path) {
    return text::utf8_lossy(std::filesystem::path(path).filename().string());
}

}  // namespace

DawValue choose_file_instruments(const std::vector<DawValue>& args, bool pick) {
    DawValue out;
    out.kind = DawValue::List;
    const auto song = import_song_of(args.empty() ? std::string() : arg_text(args[0]));
    if (!song) return out;
    const assist::ImportReply reply = assist::parse_import_reply(args.size() > 1 ? arg_text(args[1]) : std::string());
    std::string style = args.size() > 2 ? arg_text(args[2]) : std::string();
    if (pick) {
        // The production side wants a genre it can act on: a blank one is
        // guessed from the song, a given one folded like every genre word.
        style = text::ascii_lower(text::utf8_trim(style));
        // Without pick this is skipped, and a blank style reaches the chooser as it came.
        if (style.empty()) style = assist::guess_import_style(*song);
    }
    // The sign is dropped before the conversion, since a negative number would otherwise saturate
    // to 0: -7 and 7 give the same seed. With fewer than four arguments the seed is 0.
    const std::uint64_t seed = args.size() >= 4 ? platform::saturate_u64(std::fabs(arg_number(args, 3))) : 0;
    for (const aitools::PartInstrumentChoice& c :
         aitools::choose_import_instruments(*song, reply, style, seed, aitools::workstation_import_catalogue())) {
        // The answer is one flat list without separators, so a reader must step by the group size:
        // the second choice begins at position 6 with pick and at position 4 without it.
        DawValue index;
        index.number = static_cast<double>(c.part);
        out.list.push_back(index);
        if (pick)
            for (const std::string* t : {&c.kind, &c.name, &c.sound_ref, &c.line, &c.word}) out.list.push_back(text_value(*t));
        else
            for (const std::string* t : {&c.kind, &c.name, &c.line}) out.list.push_back(text_value(*t));
    }
    return out;
}

assist::ImportSong assist_song_of(const daw::ImportResult& r) {
    assist::ImportSong song;
    song.tempo = r.tempo_bpm;
    song.length = r.length_beats;
    song.parts.reserve(r.tracks.size());
    for (const daw::ImportedTrack& t : r.tracks) {
        assist::ImportPart p;
        p.name = t.name;
        p.source = t.fl_plugin;
        p.notes.reserve(t.notes.size());
        for (const daw::Note& n : t.notes) p.notes.push_back({n.start, n.len, n.key, n.vel});
        // Audio is handed over as a count of clips; any notes on the same track are still copied
        // above.
        p.audio_placements = t.audio_clips.size();
        // Drum channels carry no program, and neither do audio parts.
        p.has_program = t.melodic && t.audio_clips.empty();
        p.program = t.program;
        song.parts.push_back(std::move(p));
    }
    return song;
}

std::span<const std::string_view> assist_daw_command_names() {
    // Built once by the first call and not changed afterwards, so the returned span stays valid
    // for later use.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v = {"daw_ai_prompt", "daw_ai_genre_prompt", "daw_ai_guess_genre", "daw_ai_choose",
                                           "daw_ai_palette"};
        for (std::string_view n : assist::assist_command_names()) v.push_back(n);
        return v;
    }();
    return names;
}

std::optional<DawValue> run_assist_daw_command(std::string_view name, const std::vector<DawValue>& args) {
    if (name == "daw_ai_prompt" || name == "daw_ai_genre_prompt" || name == "daw_ai_guess_genre") {
        const std::string path = args.empty() ? std::string() : arg_text(args[0]);
        const auto song = import_song_of(path);
        // An unreadable song still gets an answer, the empty text; std::nullopt would say that the
        // command gave none.
        if (!song) return text_value({});
        if (name == "daw_ai_prompt") return text_value(assist::build_import_prompt(file_name_of(path), *song));
        if (name == "daw_ai_genre_prompt") return text_value(assist::build_genre_prompt(file_name_of(path), *song));
        return text_value(assist::guess_import_style(*song));
    }
    if (name == "daw_ai_choose") return choose_file_instruments(args, false);
    if (name == "daw_ai_palette")
        return text_value(aitools::describe_song_roles(args.empty() ? std::string() : arg_text(args[0]),
                                                       aitools::workstation_import_catalogue()));
    if (!assist::is_assist_command(name)) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (const auto& a : args) texts.push_back(arg_text(a));
    // The third argument goes in twice, as a text among the others and as a flag: 1 arrives as "1"
    // and true, a missing one as false.
    const auto answer = assist::run_assist_command(name, texts, arg_number(args, 2) > 0.5);
    if (!answer) return std::nullopt;
    DawValue out;
    if (const double* d = std::get_if<double>(&*answer)) {
        out.kind = DawValue::Number;
        out.number = *d;
    } else if (const std::string* s = std::get_if<std::string>(&*answer)) {
        out.kind = DawValue::Text;
        out.text = *s;
    } else {
        out.kind = DawValue::List;
        // What remains is the list of texts. Another alternative added to the answer type needs
        // its own branch above, or std::get throws here.
        for (const auto& s : std::get<std::vector<std::string>>(*answer)) {
            DawValue e;
            e.kind = DawValue::Text;
            e.text = s;
            out.list.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace tovu::runtime
