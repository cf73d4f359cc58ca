#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent:
# apt is only touched when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libpcre2-dev libssl-dev
  # lyrics: the Unihan readings the pinyin table is generated from, and
  # ICU's uconv, whose Han-Latin transliterator cross-checks it
  unicode-data icu-devtools
  zlib1g-dev
  b3sum
  python3 lua5.4
  libsdl2-dev xvfb xauth
  # native code generation
  libasmjit-dev luajit
  # cryptography
  libsodium-dev libargon2-dev python3-mnemonic
  # images, vector drawing, QR codes, fonts
  libstb-dev libwebp-dev libgif-dev libpng-dev libjpeg62-turbo-dev librsvg2-dev libcairo2-dev libqrencode-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core python3-fonttools
  # the music workstation: audio files, MIDI devices, and the programs tests
  # use to check written files
  libsndfile1-dev libflac-dev libvorbis-dev libogg-dev librtmidi-dev
  libavformat-dev libavcodec-dev libswresample-dev libkissfft-dev
  sox flac vorbis-tools ffmpeg libxml2-utils unzip
  # the readers that check the sheet music, PDFs and karaoke pages: MusicXML
  # through lilypond's musicxml2ly, PDFs through poppler and qpdf, and a
  # headless Chromium that prints the score pages and runs the karaoke page
  lilypond poppler-utils qpdf chromium
  # the program visualisers' SVG documents are checked by rendering them
  librsvg2-bin
  # SoundFont banks, the programs that check the sample players, the peers
  # the render benchmark measures against, and real General MIDI songs
  fluidsynth timidity fluid-soundfont-gm planetblupi-music-midi aubio-tools python3-numpy python3-scipy
  # more real General MIDI songs (a 28 MB download, 90 MB installed: the
  # game's data, of which the tests read a few songs of its Sound folder)
  freedink-data
  # reads written MIDI files back as text, to check composed notes
  midicsv
  # spoken shouts for the slicer's sample files
  espeak-ng
  # independent module players that open the tracker modules the workstation writes
  openmpt123 xmp mikmod
  # real modules of games (MOD, XM, S3M, IT; 2 to 23 MB installed each)
  # that the tracker import and export are measured on
  tecnoballz-data ceferino-data powermanga-data pingus-data
  # an independent reader of the glTF and GLB test models
  assimp-utils
  # the body exports' readers: facets and open edges of meshes, body WAV files
  admesh python3-soundfile
  # networking
  libcurl4-openssl-dev
  # the SSH built-ins, and the independent SSH peers their tests talk to
  libssh-dev openssh-client openssh-server sshpass python3-paramiko
  # a private network namespace for the tests of listening built-ins
  iproute2 util-linux
  # fuzzing flavour
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  # node, whose npm client installs the pronunciation lexicon's source below
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The English pronunciation lexicon is generated at build time from the npm
# package cmu-pronouncing-dictionary (src/app/CMakeLists.txt reads it here).
npm_prefix="$(cd "$(dirname "$0")/.." && pwd)/.cache/npm"
if [ ! -f "$npm_prefix/node_modules/cmu-pronouncing-dictionary/index.js" ]; then
  if ! command -v npm >/dev/null; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
  fi
  npm install --prefix "$npm_prefix" --no-audit --no-fund --no-save cmu-pronouncing-dictionary@3.0.0
fi
