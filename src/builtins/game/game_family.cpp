// The game family: the tm_, coll_ and pfx_ names and ten utility names,
// adapted from the game area (src/game) to tovu values.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "builtins/families.h"
#include "builtins/game/game_args.h"
#include "builtins/game/game_draw_arms.h"
#include "builtins/sound/sound_state.h"
#include "codec/hex.h"
#include "game/game_state.h"
#include "game/local_address.h"
#include "game/texture_image.h"
#include "game/wall_spots.h"
#include "gfx/image.h"
#include "net/upnp.h"
#include "platform/file_read.h"
#include "platform/number_cast.h"
#include "platform/atomic_file.h"
#include "platform/process_runner.h"
#include "platform/text_clipboard.h"
#include "runtime/interpreter.h"
#include "text/utf8.h"

namespace tovu::runtime {

using GameArgs = std::vector<Value>;

// The state is made the first time any arm asks for it, so even a plain query such as tm_tex_count
// creates an empty one. The arms share meshes, textures, colliders and particles through this one
// object, and the reference stays good only while in.game holds it.
game::GameState& game_state_of(Interpreter& in) {
    if (!in.game) in.game = std::make_shared<game::GameState>();
    return *in.game;
}

// The nine entries go into the matrix in list order, and entries past the ninth are ignored. A
// list shorter than nine is not read as a partial matrix; it goes to the angle path below.
game::Mat3f game_arg_rotation(const GameArgs& args, std::size_t i) {
    if (i < args.size() && args[i].is_list() && args[i].as_list().size() >= 9) {
        game::Mat3f m{};
        const auto& items = args[i].as_list().items();
        for (std::size_t k = 0; k < 9; ++k) m[k] = items[k].is_number() ? static_cast<float>(items[k].as_number()) : 0.0f;
        return m;
    }
    return game::rotation_about_y(game_arg_f32(args, i, 0.0f));
}

namespace {

// A path that exists is used as given; otherwise it is looked up in the
// running module's folder.
std::string resolve_asset_path(const Interpreter& in, const std::string& path) {
    // The error_code overload reports a failed lookup instead of throwing, so a path that cannot
    // be examined falls through to the module folder.
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(st)) return path;
    if (!in.base_dir) return path;
    // Joining with a relative path gives a file under the module folder: base "/app/demo" and
    // "img/rock.png" give "/app/demo/img/rock.png". An absolute right-hand side replaces the base,
    // so an absolute path that was not found comes out unchanged and the later read reports it.
    return text::utf8_lossy((std::filesystem::path(*in.base_dir) / path).string());
}

// Turns argument 0, a number handed out by tm_load, back into a mesh, or null when it is out of
// range. The pointer goes straight into the meshes vector, so it must not be kept across a
// tm_load, whose push_back may move the elements.
const game::GameMesh* mesh_at(Interpreter& in, const GameArgs& args) {
    game::GameState& g = game_state_of(in);
    const std::uint64_t m = game_arg_index(args, 0);
    return m < g.meshes.size() ? &g.meshes[m] : nullptr;
}

// Looks up the mesh first and then argument 1 as a part index in it. Null covers both a bad mesh
// and a bad part, so callers need a single check. The pointer has the same short life as the one
// from mesh_at.
const game::MeshPart* part_at(Interpreter& in, const GameArgs& args) {
    const game::GameMesh* mesh = mesh_at(in, args);
    const std::uint64_t p = game_arg_index(args, 1);
    return mesh != nullptr && p < mesh->parts.size() ? &mesh->parts[p] : nullptr;
}

// ---- meshes ----

BuiltinResult tm_load(Interpreter& in, const GameArgs& args) {
    // A program gets the new mesh's index as its handle, 0 for the first one. A failed read adds
    // nothing, prints the reason to stderr and returns -1, so the program carries on and has to
    // check the number itself.
    const std::string path = resolve_asset_path(in, game_arg_text(args, 0));
    auto read = game::read_ttm1_file(path);
    // The reader returns either an error text or a mesh, so the text must be ruled out before
    // std::get takes the mesh below; std::get throws if the other alternative is held.
    if (auto* err = std::get_if<std::string>(&read)) {
        std::fprintf(stderr, "tm_load: %s\n", err->c_str());
        return Value::number(-1);
    }
    game::GameState& g = game_state_of(in);
    g.meshes.push_back(std::move(std::get<game::GameMesh>(read)));
    // The index is taken after the push, hence the minus one. Handles are positions in the vector,
    // so removing or reordering meshes would break the numbers programs already hold.
    return Value::number(static_cast<double>(g.meshes.size() - 1));
}

// Finds a part by name and gives its index, the number that tm_group_name and tm_group_tris take
// as their second argument.
BuiltinResult tm_group(Interpreter& in, const GameArgs& args) {
    const game::GameMesh* mesh = mesh_at(in, args);
    if (mesh == nullptr) return Value::number(-1);
    return Value::number(static_cast<double>(game::find_part(*mesh, game_arg_text(args, 1))));
}

// A bad mesh counts as having no parts, so a loop from 0 up to this number does not run at all for
// the -1 of a failed load.
BuiltinResult tm_groups(Interpreter& in, const GameArgs& args) {
    const game::GameMesh* mesh = mesh_at(in, args);
    return Value::number(mesh != nullptr ? static_cast<double>(mesh->parts.size()) : 0.0);
}

// A bad mesh or part gives the empty string rather than an error.
BuiltinResult tm_group_name(Interpreter& in, const GameArgs& args) {
    const game::MeshPart* part = part_at(in, args);
    return Value::str(part != nullptr ? part->name : std::string());
}

// Counts the triangles of one part only; a bad mesh or part gives 0.
BuiltinResult tm_group_tris(Interpreter& in, const GameArgs& args) {
    const game::MeshPart* part = part_at(in, args);
    return Value::number(part != nullptr ? static_cast<double>(part->triangles.size()) : 0.0);
}

BuiltinResult tm_wall_spots(Interpreter& in, const GameArgs& args) {
    const double m = game_arg_f64(args, 0, -1);
    game::GameState& g = game_state_of(in);
    // The negative and NaN tests come before game_index because its result is unsigned and could
    // no longer show either case. A mesh that does not exist gives an empty list.
    if (m < 0 || std::isnan(m) || game_index(m) >= g.meshes.size()) return game_number_list({});
    const double part = game_arg_f64(args, 1, -1);
    // A part that is absent, negative or NaN becomes -1. The cap at INT64_MAX keeps a huge index
    // positive, since the cast could otherwise wrap it below zero and make it look like one of
    // those cases.
    const std::int64_t p = part < 0 || std::isnan(part) ? -1 : static_cast<std::int64_t>(std::min<std::uint64_t>(game_index(part), INT64_MAX));
    return game_number_list(game::find_wall_spots(g.meshes[game_index(m)], p, game_arg_f32(args, 2, 30), game_arg_f32(args, 3, 6)));
}

BuiltinResult tm_tex_load(Interpreter& in, const GameArgs& args) {
    const std::string path = resolve_asset_path(in, game_arg_text(args, 0));
    // The requested side passes through game::texture_side, and the result n is the side of the
    // stored square image. The cap before the cast keeps an oversized request at the largest
    // 32-bit value instead of wrapping to a small one.
    const float side = game_arg_f32(args, 1, 256);
    const auto requested = static_cast<std::uint32_t>(std::min<std::uint64_t>(game_index(side), UINT32_MAX));
    const std::uint32_t n = game::texture_side(requested);
    // 2 to the power 28 is 268435456 bytes, or 256 MiB, the limit handed to the file reader.
    constexpr std::size_t kMaxTextureFile = std::size_t{1} << 28;
    platform::FileReadResult file = platform::read_file(path, kMaxTextureFile);
    gfx::ImageResult decoded;
    if (file.ok()) {
        // The format is chosen by the file's ending, compared in lower case so that "LOGO.SVG"
        // counts too. SVG is drawn at n by n from the start, which keeps its edges sharp; other
        // formats are decoded at their own size and scaled afterwards. The unsigned char cast is
        // needed because tolower is undefined for negative values.
        std::string lower = path;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool svg = lower.ends_with(".svg") || lower.ends_with(".svgz");
        decoded = svg ? gfx::svg_rasterize(file.bytes, n, n) : gfx::decode_image(file.bytes);
    }
    // When the read failed, decoded was never filled in, so the message takes the file's error
    // first and the decoder's error only if the read succeeded.
    if (!file.ok() || !decoded.image) {
        std::fprintf(stderr, "tm_tex_load: %s: %s\n", path.c_str(), file.ok() ? decoded.error.c_str() : file.error->c_str());
        return Value::number(-1);
    }
    const gfx::Image& img = *decoded.image;
    game::GameState& g = game_state_of(in);
    // Each texture becomes an n by n square whatever the source's proportions. It is stored as a
    // shared pointer to const, so holders can keep the image alive on their own and none of them
    // can alter it through that pointer.
    g.textures.push_back(std::make_shared<const game::GameImage>(game::resample_square(img.rgba, img.width, img.height, n)));
    return Value::number(static_cast<double>(g.textures.size() - 1));
}

BuiltinResult tm_tex_count(Interpreter& in, const GameArgs&) {
    return Value::number(static_cast<double>(game_state_of(in).textures.size()));
}

// ---- collision ----

game::CollisionSet* set_at(Interpreter& in, const GameArgs& args) {
    const double n = game_arg_f64(args, 0, -1);
    if (n < 0) return nullptr;
    game::GameState& g = game_state_of(in);
    const std::uint64_t i = game_index(n);
    return i < g.colliders.size() ? &g.colliders[i] : nullptr;
}

BuiltinResult coll_build(Interpreter& in, const GameArgs& args) {
    const double m = game_arg_f64(args, 0, -1);
    game::GameState& g = game_state_of(in);
    // Written as a negated comparison so that NaN, for which m >= 0 is false, is refused along
    // with negative numbers before the conversion to an unsigned index.
    if (!(m >= 0) || game_index(m) >= g.meshes.size()) return Value::number(-1);
    const double part = game_arg_f64(args, 1, -1);
    const std::int64_t part_index =
        !(part >= 0) ? -1 : static_cast<std::int64_t>(std::min<std::uint64_t>(game_index(part), INT64_MAX));
    // Arguments 2 to 4 form the offset vector, 5 is a factor that defaults to 1, and 6 is either a
    // nine-number matrix or an angle about the vertical axis. They are read once, here; to place
    // the same mesh elsewhere a program builds another collider.
    const game::Vec3f t{game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 0), game_arg_f32(args, 4, 0)};
    g.colliders.push_back(game::CollisionSet::build(g.meshes[game_index(m)], part_index, t, game_arg_f32(args, 5, 1),
                                                    game_arg_rotation(args, 6), game_arg_f32(args, 7, 8)));
    return Value::number(static_cast<double>(g.colliders.size() - 1));
}

// An unknown collider reports 0 triangles, the same answer as a collider that holds none.
BuiltinResult coll_tris(Interpreter& in, const GameArgs& args) {
    game::GameState& g = game_state_of(in);
    const std::uint64_t i = game_arg_index(args, 0);
    return Value::number(i < g.colliders.size() ? static_cast<double>(g.colliders[i].triangle_count()) : 0.0);
}

// Answers with four numbers, the hit's t and then its normal. An unknown collider gives -1 and a
// zero normal, so the list has the same length either way. With no direction given, the ray points
// along +z, because only its third component defaults to 1.
BuiltinResult coll_ray(Interpreter& in, const GameArgs& args) {
    game::CollisionSet* set = set_at(in, args);
    if (set == nullptr) return game_number_list({-1, 0, 0, 0});
    const game::RayHit hit =
        set->ray({game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 0)},
                 {game_arg_f32(args, 4, 0), game_arg_f32(args, 5, 0), game_arg_f32(args, 6, 1)},
                 game_arg_f32(args, 7, 1000));
    return game_number_list({hit.t, hit.normal[0], hit.normal[1], hit.normal[2]});
}

// Answers with eight numbers: centre, normal, hit count and depth. An unknown collider returns the
// given centre unchanged with no hits, so a program can take the first three numbers as its new
// position without a special case.
BuiltinResult coll_sphere(Interpreter& in, const GameArgs& args) {
    const game::Vec3f c{game_arg_f32(args, 1, 0), game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 0)};
    game::CollisionSet* set = set_at(in, args);
    if (set == nullptr) return game_number_list({c[0], c[1], c[2], 0, 0, 0, 0, 0});
    const game::SpherePush s = set->sphere(c, game_arg_f32(args, 4, 1));
    return game_number_list({s.centre[0], s.centre[1], s.centre[2], s.normal[0], s.normal[1], s.normal[2],
                             static_cast<float>(s.hits), s.depth});
}

// Every element as a number (others 0); a non-list is empty.
std::vector<float> game_list_or_empty(const GameArgs& args, std::size_t i) {
    std::vector<float> out;
    if (i >= args.size() || !args[i].is_list()) return out;
    for (const Value& e : args[i].as_list().items()) out.push_back(e.is_number() ? static_cast<float>(e.as_number()) : 0.0f);
    return out;
}

// Gives the radii for one group of circles. A single number is repeated for each circle, so 2 with
// three circles becomes 2, 2, 2. A list is passed on at its own length, and any other value means
// radius 0 throughout.
std::vector<float> game_radii(const GameArgs& args, std::size_t i, std::size_t count) {
    if (i < args.size() && args[i].is_number()) return std::vector<float>(count, static_cast<float>(args[i].as_number()));
    if (i < args.size() && args[i].is_list()) return game_list_or_empty(args, i);
    return std::vector<float>(count, 0.0f);
}

// Takes two groups of circles, each as a list of x, a list of y and the radii: arguments 0 to 2
// for the first and 3 to 5 for the second. It uses no game state. The length of each x list sets
// how often a single radius is repeated.
BuiltinResult tm_collide(Interpreter&, const GameArgs& args) {
    const std::vector<float> ax = game_list_or_empty(args, 0), ay = game_list_or_empty(args, 1);
    const std::vector<float> bx = game_list_or_empty(args, 3), by = game_list_or_empty(args, 4);
    const std::vector<std::uint32_t> pairs =
        game::overlapping_circles(ax, ay, game_radii(args, 2, ax.size()), bx, by, game_radii(args, 5, bx.size()));
    std::vector<Value> out;
    out.reserve(pairs.size());
    for (std::uint32_t v : pairs) out.push_back(Value::number(v));
    return Value::list(std::move(out));
}

// ---- particles ----

std::uint32_t game_color(const GameArgs& args, std::size_t i, double def) {
    // Keeps the low 24 bits, so bits above the colour are dropped rather than clamped: 0x1FF8000
    // becomes 0xFF8000.
    return static_cast<std::uint32_t>(game_index(game_arg_f64(args, i, def)) & 0xFFFFFF);
}

// These two clamp instead of wrapping. For game_u8, 300 becomes 255, where a bare cast would give
// 44.
std::uint32_t game_u32(double v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(game_index(v), UINT32_MAX)); }
std::uint8_t game_u8(double v) { return static_cast<std::uint8_t>(std::min<std::uint64_t>(game_index(v), 255)); }

BuiltinResult pfx_max(Interpreter& in, const GameArgs& args) {
    // Sets the cap of the particle store that the emit, burst and rain arms feed; 6000 applies
    // when no number is given.
    game_state_of(in).particles.set_cap(game_arg_f64(args, 0, 6000));
    return Value::unit();
}

BuiltinResult pfx_emit(Interpreter& in, const GameArgs& args) {
    game::Particle p;
    p.x = game_arg_f32(args, 0, 0);
    p.y = game_arg_f32(args, 1, 0);
    p.z = game_arg_f32(args, 2, 0);
    p.vx = game_arg_f32(args, 3, 0);
    p.vy = game_arg_f32(args, 4, 0);
    p.vz = game_arg_f32(args, 5, 0);
    p.life = game_arg_f32(args, 6, 1);
    // Kept at 0.001 or more, so a particle emitted with a zero or negative life still has a
    // positive full life, while p.life itself keeps the given value.
    p.max_life = std::max(p.life, 0.001f);
    p.size = game_arg_f32(args, 7, 0.2f);
    p.end_size = game_arg_f32(args, 8, 0);
    // The start colour doubles as the default for the end colour: a particle given only argument 9
    // keeps one colour, and one given neither is white throughout. It is fetched as a raw number
    // here because game_color masks the default too.
    const double color = game_arg_f64(args, 9, 0xFFFFFF);
    p.color = game_color(args, 9, 0xFFFFFF);
    p.end_color = game_color(args, 10, color);
    p.mode = game_u8(game_arg_f64(args, 11, 0));
    p.texture = game_u32(game_arg_f64(args, 12, 0));
    p.gravity_scale = game_arg_f32(args, 13, 1);
    p.alpha = game_arg_f32(args, 14, 1);
    game_state_of(in).particles.push(p);
    return Value::unit();
}

// Fills one description for a whole group and leaves making the particles to the store. The
// arguments run differently from pfx_emit: the count sits at 3, and the base velocity comes last,
// at 12 to 14.
BuiltinResult pfx_burst(Interpreter& in, const GameArgs& args) {
    game::BurstSpec s;
    s.x = game_arg_f32(args, 0, 0);
    s.y = game_arg_f32(args, 1, 0);
    s.z = game_arg_f32(args, 2, 0);
    s.count = game_arg_index(args, 3, 16);
    s.speed = game_arg_f32(args, 4, 5);
    s.life = game_arg_f32(args, 5, 1);
    s.size = game_arg_f32(args, 6, 0.2f);
    s.end_size = game_arg_f32(args, 7, 0);
    // As in pfx_emit, a missing end colour repeats the start colour.
    const double color = game_arg_f64(args, 8, 0xFFFFFF);
    s.color = game_color(args, 8, 0xFFFFFF);
    s.end_color = game_color(args, 9, color);
    s.mode = game_u8(game_arg_f64(args, 10, 0));
    s.gravity_scale = game_arg_f32(args, 11, 1);
    s.base_vx = game_arg_f32(args, 12, 0);
    s.base_vy = game_arg_f32(args, 13, 0);
    s.base_vz = game_arg_f32(args, 14, 0);
    game_state_of(in).particles.burst(s);
    return Value::unit();
}

// Arguments 0 to 3 are two opposite x and z corners of an area, and 4 is one height for all of it.
// Unlike pfx_burst, it takes a first texture and a number of frames, and there is no end colour.
BuiltinResult pfx_rain(Interpreter& in, const GameArgs& args) {
    game::RainSpec s;
    s.x0 = game_arg_f32(args, 0, 0);
    s.z0 = game_arg_f32(args, 1, 0);
    s.x1 = game_arg_f32(args, 2, 0);
    s.z1 = game_arg_f32(args, 3, 0);
    s.y = game_arg_f32(args, 4, 0);
    s.count = game_arg_index(args, 5, 1);
    s.fall_speed = game_arg_f32(args, 6, 90);
    s.life = game_arg_f32(args, 7, 3);
    s.size = game_arg_f32(args, 8, 6);
    s.end_size = game_arg_f32(args, 9, 1);
    s.first_texture = game_u32(game_arg_f64(args, 10, 0));
    s.frames = game_u32(game_arg_f64(args, 11, 1));
    s.alpha = game_arg_f32(args, 12, 0.5f);
    s.color = game_color(args, 13, 0xFFFFFF);
    // Spread is argument 15, and argument 14 is not read here, so a caller must fill that slot to
    // reach spread. With fewer than sixteen arguments the spread is 0.
    s.spread = args.size() >= 16 ? game_arg_f32(args, 15, 0) : 0.0f;
    game_state_of(in).particles.rain(s);
    return Value::unit();
}

BuiltinResult pfx_step(Interpreter& in, const GameArgs& args) {
    // The first argument is the time step and defaults to one sixtieth. Time passes for particles
    // only through this call as far as these arms go; a program that stops calling it leaves them
    // where they are.
    game_state_of(in).particles.step(game_arg_f32(args, 0, 0.016666668f), game_arg_f32(args, 1, 9.8f),
                                     game_arg_f32(args, 2, 0), game_arg_f32(args, 3, 1e9f), game_arg_f32(args, 4, 0.4f));
    return Value::unit();
}

BuiltinResult pfx_clear(Interpreter& in, const GameArgs&) {
    game_state_of(in).particles.clear();
    return Value::unit();
}

// Counts what is in the store now, after any cap, rather than how many particles were asked for.
BuiltinResult pfx_count(Interpreter& in, const GameArgs&) {
    return Value::number(static_cast<double>(game_state_of(in).particles.particles().size()));
}

// ---- system and text utilities ----

BuiltinResult tm_sys_os(Interpreter&, const GameArgs&) { return Value::str("linux"); }
// Settled when the program is built, not by asking the running system.
BuiltinResult tm_sys_arch(Interpreter&, const GameArgs&) {
#if defined(__aarch64__)
    return Value::str("aarch64");
#else
    return Value::str("x86_64");
#endif
}

// Opens a file or folder with the desktop's handler. The path is one
// argument of an argument vector, never shell text; a path starting with
// "-" is made relative ("./-x") so the opener cannot read it as an option.
BuiltinResult tm_sys_run(Interpreter&, const GameArgs& args) {
    std::string path = game_arg_text(args, 0);
    // Must come before path.front() below, which is undefined on an empty string.
    if (path.empty()) return Value::boolean(false);
    // Accepts paths written with backslashes: "docs\guide.pdf" is opened as "docs/guide.pdf".
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.front() == '-') path.insert(0, "./");
    return Value::boolean(platform::start_detached({"xdg-open", path}));
}

BuiltinResult rand_seed(Interpreter& in, const GameArgs& args) {
    const std::uint64_t seed = game_index(game_arg_f64(args, 0, 1.0));
    // The multiplication wraps at 64 bits and spreads nearby seeds far apart. Setting the lowest
    // bit keeps the state from ever being zero: seed 0 gives state 1. The same seed gives the same
    // state, so a program can repeat a sequence.
    in.rng_state = (seed * 0x9E3779B97F4A7C15ull) | 1u;
    return Value::unit();
}

// 1 to 256 random bytes as hexadecimal: none asked gives 32, zero gives one.
BuiltinResult random_hex(Interpreter&, const GameArgs& args) {
    const std::uint64_t n = game_arg_index(args, 0, 32.0);
    std::uint8_t bytes[256];
    // The upper bound matches the buffer, so the fill cannot run past it. Each byte becomes two
    // digits: the default 32 gives 64 characters and the largest request gives 512.
    const std::size_t count = n == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(n, 256));
    platform::os_random_fill(bytes, count);
    return Value::str(codec::hex_encode_lower(std::string_view(reinterpret_cast<const char*>(bytes), count)));
}

BuiltinResult str_to_hex(Interpreter&, const GameArgs& args) {
    return Value::str(codec::hex_encode_lower(std::string_view(game_arg_text(args, 0))));
}

// Value of one hexadecimal digit in either case, or -1 for any other character, which hex_to_str
// uses to skip the pair.
int game_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the text two characters at a time and joins the bytes, so "4869" gives "Hi". A bad pair is
// skipped and reading goes on at the next even position: "48zz69" gives "Hi" as well. A single
// character left at the end is ignored.
BuiltinResult hex_to_str(Interpreter&, const GameArgs& args) {
    const std::string text = game_arg_text(args, 0);
    // True at the end of the text or where a UTF-8 character begins; continuation bytes have the
    // form 10xxxxxx. A pair counts only if it starts and ends on such a boundary, so no pair is
    // cut out of the middle of a longer character.
    auto boundary = [&](std::size_t i) {
        return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    };
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        if (!boundary(i) || !boundary(i + 2)) continue;
        // A plus sign is accepted in the high place and counts as 0, so "+A" is byte 10. In the
        // low place it makes the pair invalid.
        const int hi = text[i] == '+' ? 0 : game_hex_digit(text[i]);
        const int lo = game_hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) continue;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    // The decoded bytes can be anything, so they are made valid UTF-8 before they become a string
    // value. Binary data therefore need not survive a trip through str_to_hex and back.
    return Value::str(text::utf8_lossy(bytes));
}

BuiltinResult clipboard_set(Interpreter&, const GameArgs& args) {
    return Value::boolean(platform::system_clipboard().set_text(game_arg_text(args, 0)));
}

BuiltinResult clipboard_get(Interpreter&, const GameArgs&) {
    std::optional<std::string> got = platform::system_clipboard().get_text();
    // No text on the clipboard and an empty text look the same to the program.
    if (!got) return Value::str("");
    // The view points into got, and trimming only narrows it, so got has to live until the final
    // copy is made. White space is removed from both ends and kept inside.
    std::string_view t = *got;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return Value::str(text::utf8_lossy(t));
}

// ---- network utilities ----

// Router port mapping through the network runtime: the map request runs
// as a background job whose outcome ("ok|", "cgnat|" or "fail|" and a
// text) the poll reads without waiting.
BuiltinResult net_local_ip(Interpreter&, const GameArgs&) { return Value::str(game::local_outgoing_address()); }

BuiltinResult net_upnp_map(Interpreter&, const GameArgs& args) {
    const double port = game_arg_f64(args, 0, net::kDefaultUpnpPort);
    // Ports above the range are held at 65535; a bare cast would turn 70000 into 4464.
    const auto p = static_cast<std::uint16_t>(std::min<std::uint64_t>(game_index(port), 65535));
    net::upnp_map(p, game_arg_text(args, 1));
    return Value::unit();
}

BuiltinResult net_upnp_poll(Interpreter&, const GameArgs&) { return Value::str(net::upnp_poll()); }

BuiltinResult net_upnp_unmap(Interpreter&, const GameArgs&) {
    net::upnp_unmap();
    return Value::unit();
}

// Only a sound that is playing can be changed, and none plays before the
// engine has started: a voice change never starts the engine itself.
BuiltinResult tm_voice(Interpreter& in, const GameArgs& a) {
    sound::SoundEngine* engine = sound_output(in).engine.get();
    if (engine)
        engine->adjust_sample(platform::saturate_u32(game_arg_f64(a, 0, 0)), game_arg_f32(a, 1, -1.0f),
                              game_arg_f32(a, 2, -1.0f));
    return Value::unit();
}

using GameArm = BuiltinResult (*)(Interpreter&, const GameArgs&);
// One row of the table that both lists the family's names and routes its calls.
struct GameRoute {
    std::string_view name;
    GameArm arm;  // null: named by the family but not built yet
};

// Searched from top to bottom, so the order of rows has no effect on results while names are
// unique. A new built-in needs a row here and a new total in the assertion below. If its name
// lacks the tm_, coll_ or pfx_ prefix it must also join kExact in game_takes, or the call is
// turned away before this table is read.
constexpr GameRoute kGameRoutes[] = {
    {"tm_fov", tm_fov},          {"tm_load", tm_load},           {"tm_hole", tm_hole},
    {"tm_draw", tm_draw},         {"tm_wire", tm_wire},           {"tm_quad", tm_quad},
    {"pfx_max", pfx_max},         {"tm_voice", tm_voice},         {"tm_group", tm_group},
    {"tm_edges", tm_edges},        {"tm_solid", tm_solid},          {"tm_glyph", tm_glyph},
    {"coll_ray", coll_ray},        {"pfx_emit", pfx_emit},          {"pfx_rain", pfx_rain},
    {"pfx_step", pfx_step},        {"pfx_draw", pfx_draw},          {"rand_seed", rand_seed},
    {"tm_sys_os", tm_sys_os},     {"tm_groups", tm_groups},       {"tm_bounds", tm_bounds},
    {"tm_sprite", tm_sprite},       {"tm_ripple", tm_ripple},         {"coll_tris", coll_tris},
    {"pfx_burst", pfx_burst},       {"pfx_clear", pfx_clear},         {"pfx_count", pfx_count},
    {"tm_collide", tm_collide},      {"str_to_hex", str_to_hex},     {"hex_to_str", hex_to_str},
    {"random_hex", random_hex},
    {"tm_sys_run", tm_sys_run},     {"coll_build", coll_build},
    {"tm_sys_arch", tm_sys_arch}, {"tm_tex_load", tm_tex_load},       {"coll_sphere", coll_sphere},
    {"tm_wave_grid", tm_wave_grid},    {"tm_field_tex", tm_field_tex},      {"net_local_ip", net_local_ip},
    {"net_upnp_map", net_upnp_map}, {"tm_tex_count", tm_tex_count}, {"tm_billboard", tm_billboard},
    {"net_upnp_poll", net_upnp_poll}, {"clipboard_set", clipboard_set}, {"clipboard_get", clipboard_get},
    {"tm_lens_guard", tm_lens_guard},   {"tm_group_name", tm_group_name}, {"tm_group_tris", tm_group_tris},
    {"tm_wall_spots", tm_wall_spots}, {"tm_ripple_use", tm_ripple_use},     {"tm_screen_lens", tm_screen_lens},
    {"net_upnp_unmap", net_upnp_unmap}, {"tm_screen_trail", tm_screen_trail}, {"tm_ripple_clear", tm_ripple_clear},
};
// random_hex is also a core built-in, but the families are asked before the
// core, so a program calling it by that name meets this one.
static_assert(std::size(kGameRoutes) == 54);

// Claims whole prefixes, not just the names in the table. A misspelt tm_ name therefore belongs to
// this family and ends as an error here instead of being offered elsewhere.
bool game_takes(std::string_view name) {
    if (name.starts_with("tm_") || name.starts_with("coll_") || name.starts_with("pfx_")) return true;
    static constexpr std::string_view kExact[] = {"rand_seed",    "random_hex",    "str_to_hex",    "hex_to_str",
                                                  "net_local_ip", "net_upnp_map",  "net_upnp_poll",  "net_upnp_unmap",
                                                  "clipboard_set", "clipboard_get"};
    return std::find(std::begin(kExact), std::end(kExact), name) != std::end(kExact);
}

}  // namespace

// The views point at string literals in the table, so they stay valid for the whole run.
std::vector<std::string_view> game_family_names() {
    std::vector<std::string_view> names;
    for (const GameRoute& r : kGameRoutes) names.push_back(r.name);
    return names;
}

FamilyAnswer game3d_builtin(Interpreter& in, std::string_view name, const std::vector<Value>& args) {
    // An empty answer means the name belongs to someone else, while an error means it is ours but
    // cannot be run. "print" gives the first; "tm_nothing" passes this test, finds no row and
    // gives the unknown-builtin error at the end.
    if (!game_takes(name)) return std::nullopt;
    for (const GameRoute& r : kGameRoutes) {
        if (r.name != name) continue;
        // Tested before the call, since calling through a null arm would crash.
        if (r.arm == nullptr) return BuiltinResult(Flow::runtime("game3d builtin '" + std::string(name) + "' is not built yet"));
        return r.arm(in, args);
    }
    return BuiltinResult(Flow::runtime("unknown game3d builtin '" + std::string(name) + "'"));
}

}  // namespace tovu::runtime
