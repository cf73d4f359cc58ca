/*
 * Reads settings out of a request and a genre name by testing their lower-cased text against word
 * lists. In a request the matches add up: several groups can apply, a later one replaces a number
 * set earlier, and pattern names collect without repeats. A genre is read by precedence instead,
 * where the calm and bass groups return at once and the remaining cases are told apart afterwards.
 * The order of the tests is therefore part of the result in both.
 */
#include "assist/request_words.h"

#include <algorithm>
#include <initializer_list>

#include "assist/word_match.h"

namespace tovu::assist {

namespace {

// Names already listed keep their place, so the first group to add a pattern fixes its position.
void add(RequestReading& r, std::initializer_list<std::string_view> names) {
    for (auto n : names)
        if (!reading_lists(r, n)) r.patterns.emplace_back(n);
}

}  // namespace

bool reading_lists(const RequestReading& r, std::string_view pattern) {
    return std::find(r.patterns.begin(), r.patterns.end(), pattern) != r.patterns.end();
}

// For "dubstep club" the drop group lists wobble, pump and stutter, the club group finds pump
// already there, and the rhythm group appends groove. Settings without a matching word keep the
// defaults of RequestReading.
RequestReading read_request_words(std::string_view request) {
    RequestReading r;
    const std::string s = lower(request);
    const std::string_view t = s;
    if (contains_any(t, {"subtle", "gentle", "soft", "light", "tiny", "slight", "calm"})) r.amount = 0.3f;
    // Runs after the mild words, so "soft but intense" ends at 1.0.
    if (contains_any(t, {"wild", "extreme", "crazy", "insane", "intense", "heavy", "aggressive", "brutal", "massive",
                         "huge"}))
        r.amount = 1.0f;
    if (contains_any(t, {"slow", "lazy", "ambient", "dreamy", "floaty", "evolving", "long"})) r.rate_multiplier = 2.0;
    // Overrides the slow words in the same way: a request with both "long" and "fast" gets 0.5.
    if (contains_any(t, {"fast", "frantic", "rapid", "busy", "hyper", "quick", "short"})) r.rate_multiplier = 0.5;
    if (contains_any(t, {"build", "riser", "tension", "climb", "rise", "anticipation", "lift"}))
        add(r, {"riser", "build"});
    if (contains_any(t, {"drop", "dubstep", "bass music", "wub", "wobble", "growl"}))
        add(r, {"wobble", "pump", "stutter"});
    if (contains_any(t, {"pump", "sidechain", "edm", "house", "club"})) add(r, {"pump"});
    if (contains_any(t, {"glitch", "stutter", "chop", "idm", "broken"})) add(r, {"stutter", "steps", "random"});
    // Some words stand in more than one group on purpose of the result: "cinematic" adds these
    // four here and then build from the swell group below.
    if (contains_any(t, {"breath", "organic", "evolv", "ambient", "pad", "cinematic", "drone", "dreamy"}))
        add(r, {"breathe", "drift", "sweep", "swell"});
    if (contains_any(t, {"pluck", "staccato", "rhythmic", "bouncy", "tight", "percussive", "stab"}))
        add(r, {"pluck", "gate", "open"});
    if (contains_any(t, {"swell", "epic", "cinematic", "dramatic", "emotional"})) add(r, {"swell", "build"});
    if (contains_any(t, {"fade", "outro", "end", "down"})) add(r, {"fade"});
    if (contains_any(t, {"sweep", "filter", "trance"})) add(r, {"sweep", "steps"});
    if (contains_any(t, {"random", "chaos", "chaotic", "unpredictable"})) add(r, {"random", "drift", "steps"});
    if (contains_any(t, {"groove", "rhythm", "syncop", "funk", "euclid", "tresillo", "dubstep", "percussive"}))
        add(r, {"groove"});
    if (contains_any(t, {"call", "answer", "response", "conversation", "dialog"})) add(r, {"answer"});
    // Since "tension" is also a build word, it yields riser, build and accel, in that order.
    if (contains_any(t, {"accel", "speed up", "rush", "intro", "nested", "tension"})) add(r, {"accel"});
    if (contains_any(t, {"phrase", "melodic", "expressive", "musical", "singing", "line", "intelligent"}))
        add(r, {"arc"});
    if (contains_any(t, {"steady", "even", "consistent", "no fill"})) r.fills = false;
    return r;
}

GenreProfile genre_profile_of(std::string_view genre, bool has_drop) {
    const std::string s = lower(genre);
    const std::string_view g = s;
    GenreProfile p;
    // Tested first, so a calm word outranks a dance word: "ambient techno" gets 0.55 and calm,
    // without dance. has_drop plays no part here.
    if (contains_any(g, {"ballad", "ambient", "lofi", "lo-fi", "jazz", "folk", "acoustic", "classical", "orchestral",
                         "cinematic", "piano", "singer", "soul", "blues", "gospel", "lullaby", "chill"})) {
        p.motion_scale = 0.55f;
        p.calm = true;
        return p;
    }
    // Has to precede the dance test, which does not set bass_music; "dubstep house" would lose
    // that flag there.
    if (contains_any(g, {"dubstep", "riddim", "brostep", "neuro", "drum and bass", "dnb", "bass music", "wobble"})) {
        p.motion_scale = 1.0f;
        p.bass_music = p.dance = p.glitchy = true;
        return p;
    }
    // The two lists share words on purpose of the flags below: "trance" is in both and sets dance
    // and glitchy, "house" sets only dance, and "glitch" only glitchy.
    const bool busy = contains_any(g, {"glitch", "idm", "hyperpop", "future bass", "trance", "breakbeat", "edm"});
    const bool dancing = contains_any(g, {"house", "trance", "techno", "future bass", "disco", "garage", "edm",
                                          "hardstyle", "synthwave", "hyperpop", "electro", "big room", "club",
                                          "dance"});
    if (dancing) {
        p.motion_scale = 1.0f;
        p.dance = true;
        p.glitchy = busy;
    } else if (busy) {
        p.motion_scale = 1.0f;
        p.glitchy = true;
    } else if (trim(genre).empty() && has_drop) {
        // A drop counts only when no genre is given. An unlisted genre such as "rock" takes 0.8
        // below, with or without a drop.
        p.motion_scale = 0.9f;
        p.dance = true;
    } else {
        p.motion_scale = 0.8f;
    }
    return p;
}

}  // namespace tovu::assist
