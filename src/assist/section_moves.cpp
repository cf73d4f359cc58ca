/*
 * Picks how one automation lane moves in a song section and renders the picked moves as automation
 * points. choose_section_move sizes a swing around the lane's value and takes a pattern by group,
 * section kind and role. The caller pairs each move with its section, and render_section_plan
 * joins the pairs into one list of points. No state is kept between calls: variety comes from
 * hashing the section index with the lane's seed, so equal inputs give equal moves.
 */
#include "assist/section_moves.h"

#include <algorithm>
#include <cmath>

#include "assist/patterns.h"
#include "assist/phrase_render.h"

namespace tovu::assist {

namespace {

bool listed(const std::vector<std::string>& wanted, std::string_view p) {
    return std::find(wanted.begin(), wanted.end(), p) != wanted.end();
}

// Multiplies the swing by parameter class. choose_section_move reads entry 11 for a class of 12 or
// more.
constexpr float kClassFactor[12] = {1.0f, 0.8f, 0.8f, 0.5f, 1.0f, 0.6f, 1.0f, 0.6f, 1.0f, 0.6f, 0.5f, 0.6f};

}  // namespace

// Sorts and clamps the two ends, then widens a range narrower than 0.04: 0.5 and 0.5 become 0.5 to
// 0.54, while 0.98 and 0.98 become 0.96 to 1. Because the ends are sorted, their order carries no
// direction. The move starts without a ramp; a caller that wants one sets ramp and target
// afterwards.
SectionMove make_section_move(std::string_view pattern, double rate, float a, float b) {
    SectionMove m;
    m.pattern = std::string(pattern);
    float lo = std::clamp(std::min(a, b), 0.0f, 1.0f);
    float hi = std::clamp(std::max(a, b), 0.0f, 1.0f);
    if (hi - lo < 0.04f) {
        hi = std::min(lo + 0.04f, 1.0f);
        if (lo + 0.04f > 1.0f) lo = 0.96f;
    }
    m.lo = lo;
    m.hi = hi;
    m.rate = snap_rate(rate);
    m.ramp = 0;
    m.target = hi;
    m.grows = false;
    return m;
}

// Stateless hash in wrapping unsigned arithmetic. The shifts fold high bits into the low ones,
// which matters because the callers here pick with only the lowest bit or two. Each decision
// passes its own tag, so that one section's choices are not tied together.
std::uint32_t label_mix(std::uint32_t label, std::uint32_t seed, std::uint32_t tag) {
    std::uint32_t x = (label * 0x85EBCA6Bu) ^ ((seed * 0x9E3779B1u) ^ tag);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

// The order of the tests matters: hold suits everything, roles 4 and 5 have fixed lists whatever
// the genre, and the rest depends on the section kind. A pattern listed in wanted opens some gates
// that the genre would keep shut.
bool pattern_suits_section(std::string_view p, TrackRole role, SectionKind kind, const GenreProfile& g,
                           const std::vector<std::string>& wanted) {
    if (p == "hold") return true;
    if (role == 4) return p == "arc" || p == "drift" || p == "breathe";
    const bool peak = kind == 4 || kind == 5;
    if (role == 5) return !peak && (p == "fade" || p == "sweep" || p == "build" || p == "breathe");
    const bool is_listed = listed(wanted, p);
    switch (kind) {
        case 0: return p == "build" || p == "sweep" || p == "drift" || p == "breathe";
        case 2:
        case 3:
            if (p == "arc" || p == "riser" || p == "build" || p == "accel" || p == "sweep") return true;
            return p == "pump" && (is_listed || g.dance);
        case 8: return p == "fade" || p == "drift" || p == "breathe";
        case 4:
        case 5: {
            // Comes before the pump test, so a genre that is both calm and dance does not let in a
            // periodic pattern that is not listed.
            if (g.calm && is_periodic_pattern(p) && !is_listed) return false;
            if (p == "pump") return is_listed || g.dance;
            if (p == "fade" || p == "riser" || p == "build" || p == "accel") return false;
            // A calm genre bars these two even when they are listed.
            if (p == "steps" || p == "random") return (role == 1 || role == 6 || role == 7) && !g.calm;
            if (p == "wobble") return (role == 0 || role == 1 || role == 6 || role == 7) && (is_listed || g.bass_music);
            if (p == "groove" || p == "stutter") return (role == 0 || role == 1 || role == 6) && (is_listed || g.glitchy);
            return true;
        }
        default:
            return p == "arc" || p == "open" || p == "drift" || p == "sweep" || p == "swell" || p == "answer" ||
                   p == "breathe";
    }
}

// Decides in three stages. In a chorus or drop the lane's own pattern wins if it suits, even on a
// lane that is not primary. Otherwise a lane that is neither primary nor in group 3 holds. The
// rest get a move by group, kind and role, and a case without a branch keeps the prepared hold. An
// index past the end returns a hold at the lane's value as given.
SectionMove choose_section_move(const LaneInputs& lane, const std::vector<ArticSection>& sections, std::size_t i) {
    if (i >= sections.size()) {
        SectionMove m;
        m.lo = m.hi = m.target = lane.value;
        return m;
    }
    const ArticSection& sec = sections[i];
    const double f = std::isfinite(lane.value) ? std::clamp(static_cast<double>(lane.value), 0.0, 1.0) : 0.5;
    const double g = std::isnan(sec.energy) ? 0.0 : std::clamp(static_cast<double>(sec.energy), 0.0, 1.0);
    SectionMove hold;
    hold.lo = hold.hi = hold.target = static_cast<float>(f);
    const double amount = std::isnan(lane.amount) ? 0.0 : std::clamp(static_cast<double>(lane.amount), 0.0, 1.0);
    // Energy, amount, genre and class multiply into the swing size. With energy 1, amount 0.5,
    // motion scale 0.8 and class factor 1 it is 1.0 * 0.3 * 0.8 = 0.24, and v is then 0.144. The
    // added 0.4 and 0.1 keep some swing at zero energy or amount.
    const double u0 = (0.6 * g + 0.4) * (0.4 * amount + 0.1) * lane.genre.motion_scale *
                      kClassFactor[lane.param_class < 12 ? lane.param_class : 11];
    const double u = std::clamp(u0, 0.04, 0.5);
    const double v = 0.6 * u;
    const bool next_peak = i + 1 < sections.size() && (sections[i + 1].kind == 4 || sections[i + 1].kind == 5);
    const double bars = (sec.end - sec.start) / 4;
    const SectionKind kind = sec.kind;
    const TrackRole role = lane.role;
    const GenreProfile& gp = lane.genre;
    static const std::vector<std::string> kNone;
    const std::vector<std::string>& wanted = lane.reading ? lane.reading->patterns : kNone;
    auto mv = [](std::string_view p, double a, double b, double rate) {
        return make_section_move(p, rate, static_cast<float>(a), static_cast<float>(b));
    };

    if ((kind == 4 || kind == 5) && lane.pattern &&
        pattern_suits_section(lane.pattern->name, role, kind, gp, wanted)) {
        const auto& p = *lane.pattern;
        // Keeps the pattern's centre and scales its width by genre and energy; the lane's amount
        // plays no part. With motion scale 0.8, a range of 0.2 to 0.8 becomes 0.26 to 0.74 at
        // energy 1 and 0.38 to 0.62 at energy 0.
        const double m = (static_cast<double>(p.lo) + p.hi) / 2;
        const double w = gp.motion_scale * (0.5 * g + 0.5) * std::fabs(static_cast<double>(p.hi) - p.lo) / 2;
        SectionMove out = mv(p.name, m - w, m + w, p.name == "pump" ? 1.0 : p.rate);
        return out;
    }
    if (!(lane.group == 3 || lane.primary)) return hold;

    const bool build_sec = kind == 3;
    // A build section swings by the full u and a pre-chorus by the smaller v, which leaves the
    // build the larger lift.
    const double s = build_sec ? u : v;
    SectionMove out = hold;
    switch (lane.group) {
        // Role 4 holds through this whole group: each kind either excludes it or has no branch for
        // it.
        case 0: {
            switch (kind) {
                case 0:
                    if (role != 4) out = mv("build", f - 1.4 * u, f, 16);
                    break;
                case 1:
                    if (gp.calm ? role == 2 : (role == 1 || role == 2 || role == 3 || role == 6))
                        out = mv("breathe", f - 0.35 * u, f + 0.2 * u, 16);
                    break;
                case 2:
                case 3: {
                    const SectionMove def = mv("build", f - 0.5 * s, f + 1.2 * s, 16);
                    if (role == 0) {
                        out = build_sec && bars >= 4 && gp.bass_music ? mv("accel", f - 0.5 * u, f + u, 4) : def;
                    } else if (role == 2 || role == 3) {
                        if (build_sec && bars >= 4 && gp.dance) {
                            out = mv("pump", f - u, f + 0.8 * u, 1);
                            out.grows = true;
                        } else {
                            out = def;
                        }
                    } else if (role == 4) {
                        out = hold;
                    } else if (role == 5) {
                        out = mv("build", f - s, f, 16);
                    } else {
                        out = def;
                    }
                    break;
                }
                case 4:
                case 5:
                    if (role == 0) {
                        if (kind == 5) {
                            if (gp.bass_music) {
                                // Rate 1 fills two of the four slots, so it comes up about half
                                // the time. Only the low eight bits of the index are hashed, so
                                // sections 256 apart share a choice.
                                static constexpr double kRates[4] = {0.5, 1, 1, 2};
                                const std::uint32_t h = label_mix(static_cast<std::uint32_t>(i & 0xFF), lane.seed,
                                                                  0xF8A84A59u);
                                out = mv("wobble", f - 1.2 * u, f + 0.6 * u, kRates[h & 3]);
                            } else if (gp.dance && lane.has_notes) {
                                out = mv("pluck", f - 0.8 * u, f + 0.5 * u, 4);
                            }
                        }
                    } else if (role == 1) {
                        if (kind == 5 && g >= 0.7 && gp.glitchy) {
                            const std::uint32_t h =
                                label_mix(static_cast<std::uint32_t>(i & 0xFF), lane.seed, 0x7E0DA6C3u);
                            out = (h & 1) == 0 ? mv("stutter", f - 1.2 * u, f + 0.2 * u, 0.25)
                                               : mv("groove", f - 1.2 * u, f + 0.2 * u, 16);
                        } else if (kind == 5 && lane.has_notes && !gp.calm) {
                            const std::uint32_t h =
                                label_mix(static_cast<std::uint32_t>(i & 0xFF), lane.seed, 0x373032Du);
                            out = mv((h & 1) == 0 ? "pluck" : "open", f - 0.8 * u, f + 0.5 * u, 4);
                        } else {
                            out = mv("arc", f - 0.5 * u, f + 0.4 * u, 16);
                        }
                    } else if (role == 2) {
                        out = gp.dance && !gp.calm ? mv("pump", f - 1.2 * u, f, 1)
                                                   : mv("arc", f - 0.4 * u, f + 0.4 * u, 16);
                    } else if (role == 3) {
                        if (gp.dance && !gp.calm) out = mv("pump", f - 1.2 * u, f, 1);
                    } else if (role == 6) {
                        out = mv("sweep", f - u, f + 0.5 * u, 16);
                    }
                    break;
                case 6:
                    if (role != 4 && role != 5)
                        out = gp.calm ? mv("breathe", f - 0.6 * u, f, 16) : mv("sweep", f - 1.2 * u, f, 32);
                    break;
                case 7:
                    if (role == 1 || role == 2 || role == 3) out = mv("arc", f - 0.6 * u, f + 0.3 * u, 16);
                    break;
                case 8:
                    if (role != 4) out = mv("fade", f - 1.4 * u, f, 16);
                    break;
                default:
                    break;
            }
            // Leads the end of a section into a following chorus or drop, over 8 beats from 16
            // bars up and otherwise 4. The ramp is added to whatever move was picked, hold
            // included, so a resting lane still rises. With f 0.5 and u 0.24 it aims at 0.644.
            if ((kind == 1 || kind == 6 || kind == 7) && role != 4 && role != 5 && next_peak && bars >= 4) {
                out.ramp = bars >= 16 ? 8 : 4;
                out.target = static_cast<float>(std::min(f + 0.6 * u, 1.0));
            }
            return out;
        }
        case 1:
            switch (kind) {
                case 0:
                    if (role == 1 || role == 2 || role == 3 || role == 6) out = mv("fade", f + u, f, 16);
                    break;
                case 2:
                case 3:
                    if (role == 4) {
                        if (build_sec) out = mv("build", f, f + 0.5 * u, 16);
                    } else {
                        out = mv("build", f, f + 1.2 * s, 16);
                    }
                    break;
                case 6: out = mv("breathe", f, f + (role == 4 ? 0.5 : 1.0) * u, 16); break;
                case 7:
                    if (role == 1 || role == 2 || role == 4) out = mv("breathe", f, f + 0.5 * u, 16);
                    break;
                case 8: out = mv("build", f, f + (role == 4 ? 0.5 : 1.0) * u, 16); break;
                default: break;
            }
            return out;
        case 2:
        case 3:
        case 4:
            if (kind == 2 || kind == 3) {
                if (lane.group == 2) out = mv("build", f, f + 0.6 * s, 16);
                else if (lane.group == 3) out = mv("fade", f, f - 1.5 * s, 16);
                else out = mv("build", f, f + 0.8 * s, 16);
            } else if (kind == 5 && lane.group == 2 && lane.has_notes && !gp.calm) {
                out = mv("swell", f - 0.3 * u, f + 0.6 * u, 4);
            }
            return out;
        default:
            return hold;
    }
}

// Counts kinds in order of first appearance, which a sorted map would lose. Verse, chorus, verse,
// chorus reads "2 verses, 2 choruses".
std::string section_kind_summary(const std::vector<ArticSection>& sections) {
    static constexpr std::string_view kNames[9] = {"intro build", "verse", "pre-chorus lift", "build", "chorus",
                                                   "drop", "breakdown", "bridge", "outro fade"};
    std::vector<std::pair<SectionKind, std::size_t>> counts;
    for (const auto& s : sections) {
        const SectionKind k = s.kind < 9 ? s.kind : 1;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == k; });
        if (it == counts.end()) counts.emplace_back(k, 1);
        else ++it->second;
    }
    std::string out;
    for (const auto& [k, n] : counts) {
        if (!out.empty()) out += ", ";
        const std::string_view name = kNames[k];
        if (n == 1) {
            out += name;
        } else {
            out += std::to_string(n) + " ";
            out += name;
            out += (name.back() == 'h' || name.back() == 's') ? "es" : "s";
        }
    }
    return out;
}

// Each section gives a body of points up to b, then an optional ramp from b towards the section's
// end. The current value is the resting level that holds sit on, growing moves start from and
// ramps leave.
std::vector<AutoPoint> render_section_plan(const std::vector<PlannedSection>& plan, float current, const ArticContext& ctx) {
    const bool all_hold = std::all_of(plan.begin(), plan.end(), [](const PlannedSection& p) {
        return p.move.pattern == "hold" && !(p.move.ramp > 0);
    });
    if (plan.empty() || all_hold) return {};
    const float d = std::isfinite(current) ? std::clamp(current, 0.0f, 1.0f) : 0.5f;
    std::vector<AutoPoint> pts;
    for (std::size_t c = 0; c < plan.size(); ++c) {
        const ArticSection& s = plan[c].section;
        const SectionMove& m = plan[c].move;
        // At most half the section goes to the ramp: 8 beats in an 8-beat section are cut to 4.
        const double r = m.ramp > 0 ? std::min(m.ramp, (s.end - s.start) / 2) : 0.0;
        const double b = s.end - r;
        std::vector<AutoPoint> body;
        if (m.pattern != "hold") {
            ArticContext sc = ctx;
            sc.start = s.start;
            sc.end = b;
            // Gives each section its own seed. With c alone the first product would be zero and
            // leave the context's seed unchanged.
            sc.seed = static_cast<std::uint32_t>((c + 1) * 0x9E3779B9u) ^ ctx.seed;
            body = render_articulation(ArticPattern{m.pattern, m.rate, m.lo, m.hi}, sc);
            // Stops short of b, so that the body does not share a beat with the first ramp point.
            for (AutoPoint& p : body) p.beat = std::min(p.beat, b - 0.01);
        }
        // A hold, or a pattern that rendered nothing, still pins the resting level at both ends of
        // the body.
        if (body.empty()) body = {{s.start, d}, {b - 0.01, d}};
        if (m.grows) {
            const float floor_v = std::min({m.lo, m.hi, d}), ceil_v = std::max(m.lo, m.hi);
            for (AutoPoint& p : body) {
                // Depth runs from 0 at the section start to 1 at b. Halfway, a point of 0.26 over
                // a resting 0.5 becomes 0.38. The 1e-6 guards the division when the body has no
                // length.
                const double depth = std::clamp((p.beat - s.start) / std::max(b - s.start, 1e-6), 0.0, 1.0);
                p.value = std::clamp(d + static_cast<float>(depth) * (p.value - d), floor_v, ceil_v);
            }
        }
        pts.insert(pts.end(), body.begin(), body.end());
        if (r > 0)
            for (int k = 0; k <= 6; ++k) {
                // Squaring f gives a slow start: from 0.5 to 0.644, the middle point is only a
                // quarter of the way, at 0.536. The factor 0.99 keeps the last point just before
                // the section's end.
                const double f = k / 6.0;
                pts.push_back({b + r * f * 0.99, d + (m.target - d) * static_cast<float>(f * f)});
            }
    }
    return finish_points(std::move(pts));
}

}  // namespace tovu::assist
