#!/usr/bin/env bash
# Installs the Debian packages of one or more sets. Idempotent: apt is only
# touched when something is missing.
#
#   bash scripts/install-deps.sh run    what building and running the workstation needs
#   bash scripts/install-deps.sh test   run, plus the test tools and the outside
#                                       material and reader programs the tests use
#   bash scripts/install-deps.sh        the same as test
#
# No install starts or enables a system service: the packages are installed
# with every service start refused, and the SSH server the tests drive is
# left disabled (the tests start /usr/sbin/sshd themselves, in a private
# namespace).
set -euo pipefail

which_sets="${1:-test}"
case "$which_sets" in
  run|test) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

# Building and running the workstation (the release run folder).
run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  libicu-dev libpcre2-dev libssl-dev zlib1g-dev
  # the Unihan readings the lyrics' pinyin table is generated from
  unicode-data
  python3
  libsdl2-dev
  # native code generation
  libasmjit-dev
  # cryptography
  libsodium-dev libargon2-dev
  # images, vector drawing, QR codes, fonts
  libstb-dev libwebp-dev libgif-dev libpng-dev libjpeg62-turbo-dev librsvg2-dev libcairo2-dev libqrencode-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # the music workstation: audio files, MIDI devices, and ffmpeg, which the
  # sampler's import and the karaoke video export run
  libsndfile1-dev libflac-dev libvorbis-dev libogg-dev librtmidi-dev
  libavformat-dev libavcodec-dev libswresample-dev libkissfft-dev
  ffmpeg
  # spoken shouts for the slicer's sample files, voiced at build time
  espeak-ng
  # networking, and the SSH built-ins
  libcurl4-openssl-dev libssh-dev
  # node, whose npm client installs the pronunciation lexicon's source below
  nodejs
)

# What the tests need on top: the test libraries, the sanitizer and fuzz
# builds' tools, a display for the screen tests and the benchmarks' peers.
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  lld
  # fuzzing flavour
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  xvfb xauth
  b3sum lua5.4 luajit
  # ICU's uconv, whose Han-Latin transliterator cross-checks the pinyin table
  icu-devtools
  python3-mnemonic python3-fonttools python3-numpy python3-scipy python3-soundfile
  # a private network namespace for the tests of listening built-ins
  iproute2 util-linux
)

# The outside material the tests measure on and the field's own programs
# that read back what the workstation writes.
outside_packages=(
  sox flac vorbis-tools libxml2-utils unzip
  # the readers that check the sheet music, PDFs and karaoke pages: MusicXML
  # through lilypond's musicxml2ly, PDFs through poppler and qpdf, and a
  # headless Chromium that prints the score pages and runs the karaoke page
  lilypond poppler-utils qpdf chromium
  # the program visualisers' SVG documents are checked by rendering them
  librsvg2-bin
  # SoundFont banks, the programs that check the sample players, the peers
  # the render benchmark measures against, and real General MIDI songs
  fluidsynth timidity fluid-soundfont-gm planetblupi-music-midi aubio-tools
  # more real General MIDI songs (a 28 MB download, 90 MB installed: the
  # game's data, of which the tests read a few songs of its Sound folder)
  freedink-data
  # reads written MIDI files back as text, to check composed notes
  midicsv
  # independent module players that open the tracker modules the workstation writes
  openmpt123 xmp mikmod
  # real modules of games (MOD, XM, S3M, IT; 2 to 23 MB installed each)
  # that the tracker import and export are measured on
  tecnoballz-data ceferino-data powermanga-data pingus-data
  # an independent reader of the glTF and GLB test models
  assimp-utils
  # the body exports' readers: facets and open edges of meshes
  admesh
  # the independent SSH peers the SSH built-ins' tests talk to
  openssh-client openssh-server sshpass python3-paramiko
)

packages=("${run_packages[@]}")
if [ "$which_sets" = test ]; then
  packages+=("${test_packages[@]}" "${outside_packages[@]}")
fi

# Word tests are made without a pipe into `grep -q`: under pipefail, grep
# leaving at its first match can kill the writer with SIGPIPE, and the test
# then fails on a match.
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [[ "$status" == *"install ok installed"* ]]
}

one_of() {
  local want="$1" p
  shift
  for p in "$@"; do [ "$p" = "$want" ] && return 0; done
  return 1
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive

# apt-get install with every service start refused: the package scripts ask
# /usr/sbin/policy-rc.d before starting anything (exit 101: not allowed).
# One that is already there (as in container images) is left as it is.
install_quietly() {
  local policy=/usr/sbin/policy-rc.d own_policy=0
  if ! $SUDO test -e "$policy"; then
    printf '#!/bin/sh\n# written by tovu scripts/install-deps.sh for one install\nexit 101\n' |
      $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    own_policy=1
    # An interrupted install must not leave every later service start refused.
    trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  local rc=0
  $SUDO apt-get install -y -qq --no-install-recommends "$@" || rc=$?
  if ((own_policy)); then
    $SUDO rm -f "$policy"
    trap - EXIT
  fi
  return "$rc"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if ((${#missing[@]})); then
  new_ssh_server=0 new_fluidsynth=0
  if one_of fluidsynth "${missing[@]}"; then new_fluidsynth=1; fi
  if one_of openssh-server "${missing[@]}"; then
    new_ssh_server=1
    # Debian's ssh units and init script do nothing while this file exists,
    # so not even a later boot starts a server the tests only run by hand.
    $SUDO mkdir -p /etc/ssh
    $SUDO touch /etc/ssh/sshd_not_to_be_run
  fi
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  install_quietly "${missing[@]}"
  if command -v systemctl >/dev/null; then
    if ((new_ssh_server)); then
      $SUDO systemctl disable --quiet ssh.service ssh.socket 2>/dev/null || true
    fi
    # FluidSynth's package enables its sound server for every login; the
    # tests run the fluidsynth program themselves.
    if ((new_fluidsynth)); then
      $SUDO systemctl --global disable --quiet fluidsynth.service 2>/dev/null || true
    fi
  fi
fi

# The English pronunciation lexicon is generated at build time from the npm
# package cmu-pronouncing-dictionary (src/app/CMakeLists.txt reads it here).
npm_prefix="$(cd "$(dirname "$0")/.." && pwd)/.cache/npm"
if [ ! -f "$npm_prefix/node_modules/cmu-pronouncing-dictionary/index.js" ]; then
  if ! command -v npm >/dev/null; then
    install_quietly npm
  fi
  # Optional: without it the workstation builds and runs, and only English
  # lyrics lose their dictionary, so a registry out of reach must not stop
  # the set-up.
  if ! npm install --prefix "$npm_prefix" --no-audit --no-fund --no-save cmu-pronouncing-dictionary@3.0.0; then
    echo "warning: the npm package cmu-pronouncing-dictionary could not be installed (is the npm registry in reach?)." >&2
    echo "warning: the run folder gets no pronunciation lexicon (assets/lexicon/cmudict.txt): English lyrics are sung by letter rules, and the tests of English pronunciation fail." >&2
    echo "warning: run this script again once the registry answers to add it." >&2
  fi
fi
