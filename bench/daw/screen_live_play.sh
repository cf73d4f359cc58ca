#!/usr/bin/env bash
# The shipped workstation playing a song, against its own offline bounce:
# CPU seconds per second of music of each, from the process's own
# /proc/self/stat (every thread: the render thread, the DSP pool, the
# device), in the release tovudesk with no window.
#
#   bash bench/daw/screen_live_play.sh [SONG] [SECONDS]
#
# SONG is a MIDI file or tracker module (imported with the built-in
# General MIDI sounds) or a sentence for the song writer (by default "a
# funky disco song", which builds 9 tracks).
# The bounce renders the same first SECONDS (default 20) of the song; then
# the song plays for that long while the program asks where it is every
# 16 ms, as the screen does. Without an audio device the engine plays on
# its null clock, which renders the time that passed at each of those
# calls; so the run is not headless (TOVU_HEADLESS=1 without a window has
# no clock to play by). Prints the tracks, both figures and live / bounce.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_need_run_folder
song="${1:-a funky disco song}"
secs="${2:-20}"
bench_work_folder
mkdir -p "$work/src"
cat > "$work/src/main.tovu" <<'TOVU'
# utime + stime of the whole process, in seconds (100 ticks a second).
fn cpu() {
    bind f = split(split(read_file("/proc/self/stat"), ") ")[1], " ")
    return (to_number(f[11]) + to_number(f[12])) / 100
}

# The first beat at or after `secs` seconds, following the tempo map.
fn beat_at(secs) {
    bind lo = 0
    bind hi = 4
    while daw_secs_at(hi) < secs { bind hi = hi * 2 }
    while hi - lo > 0.001 {
        bind mid = (lo + hi) / 2
        if daw_secs_at(mid) < secs { bind lo = mid } else { bind hi = mid }
    }
    return hi
}

bind start = do {
    daw_new()
    bind song = env_get("LIVE_SONG", "")
    bind secs = to_number(env_get("LIVE_SECS", "20"))
    bind low = str_lower(song)
    if ends_with(low, ".mid") || ends_with(low, ".midi") || ends_with(low, ".it") || ends_with(low, ".xm") || ends_with(low, ".s3m") || ends_with(low, ".mod") {
        daw_midi_import(song, 0)
    } else {
        bind plan = daw_song_plan(song, "", "", "", 0.25, 1, "", 0, "1:00")
        daw_song_build(plan[0], song, "", "", 1, "", 0, "1:00")
    }
    bind end_beat = beat_at(secs)
    bind c0 = cpu()
    daw_bounce(env_get("LIVE_WAV", "bounce.wav"), 0, end_beat, 0)
    bind bounce = (cpu() - c0) / secs
    bind c1 = cpu()
    bind t0 = time_now()
    daw_play()
    while time_now() - t0 < secs {
        daw_position()
        sleep(16)
    }
    bind played = daw_secs_at(daw_position())
    bind live = (cpu() - c1) / (time_now() - t0)
    daw_stop()
    print(format("tracks {}  played {:.1} s  bounce {:.4} CPU s/s  live {:.4} CPU s/s  live/bounce {:.2}",
        daw_track_count(), played, bounce, live, live / max(bounce, 0.0001)))
}
TOVU
bench_lay_out "$work/run" "$work/src"
for d in assets instruments samples; do [ -e "$dist/$d" ] && ln -s "$dist/$d" "$work/run/$d"; done
echo "load $(bench_load)"
(cd "$work/run" && LIVE_SONG="$song" LIVE_SECS="$secs" LIVE_WAV="$work/bounce.wav" ./tovudesk)
