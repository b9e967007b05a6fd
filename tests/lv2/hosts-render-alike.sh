#!/usr/bin/env bash
# The LV2 bundle as Debian's LV2 hosts load it, against olvar-render through the VST3:
#   lv2_validate (lv2-dev) finds no error and no warning in the bundle's description;
#   lilv's lv2apply, ffmpeg's lv2 filter and GStreamer's element for Olvar render the same test
#   signal (the render tool's demo, as float) with Enable on, Level 0.8 and Pitch 0.3 sample for
#   sample as olvar-render does (single precision), and with Enable off give the input back;
#   ffmpeg renders a mono file through the mono variant as olvar-render does.
# lv2apply runs one frame at a time and olvar-render blocks of 512: the output must not depend on
# that, also for quiet 16-bit tones whose channels are exactly zero together at many frames.
# Usage: hosts-render-alike.sh LV2_BUNDLE RENDER_TOOL VST3_BUNDLE PLUGIN_URI
set -euo pipefail
source "$(dirname "$0")/../release/checks.sh"

bundle=$1 render=$2 vst3=$3 uri=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/olvar-lv2-hosts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Only this bundle and the system's LV2 specifications; GStreamer's registry of our own.
export LV2_PATH="$(cd "$bundle/.." && pwd):/usr/lib/lv2"
export GST_REGISTRY="$work/gst-registry.bin"

renderVst3() {
    "$render" --plugin "$vst3" "$@" > /dev/null
}

# The samples of a WAV file as raw 32-bit floats, whatever header its writer chose.
samples() {
    ffmpeg -nostdin -hide_banner -loglevel error -i "$1" -f f32le -c:a pcm_f32le -
}

sameSamples() {
    local expected=$1 actual=$2
    if ! cmp -s <(samples "$expected") <(samples "$actual"); then
        echo "$(cmp -l <(samples "$expected") <(samples "$actual") | wc -l) bytes of the samples differ from $(basename "$expected")"
        return 1
    fi
}

renderVst3 --enable off --length 3 -o "$work/demo.wav"
ffmpeg -nostdin -hide_banner -loglevel error -i "$work/demo.wav" -c:a pcm_f32le "$work/in.wav"
ffmpeg -nostdin -hide_banner -loglevel error -i "$work/in.wav" -ac 1 -c:a pcm_f32le "$work/in-mono.wav"
renderVst3 --level 0.8 --pitch 0.3 -o "$work/expected.wav" "$work/in.wav"
renderVst3 --level 0.8 --pitch 0.3 -o "$work/expected-mono.wav" "$work/in-mono.wav"
# Quiet 16-bit tones (peak about -50 dBFS), the second channel the first upside down, as float.
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi \
    -i "aevalsrc=0.002*sin(2*PI*100*t)+0.001*sin(2*PI*1000*t)|-0.002*sin(2*PI*100*t)-0.001*sin(2*PI*1000*t):s=48000:d=2" \
    -c:a pcm_s16le "$work/quiet16.wav"
ffmpeg -nostdin -hide_banner -loglevel error -i "$work/quiet16.wav" -c:a pcm_f32le "$work/in-quiet.wav"
renderVst3 --level 0.8 --pitch 0.3 -o "$work/expected-quiet.wav" "$work/in-quiet.wav"

validates() {
    local report
    report=$(cd "$bundle" && lv2_validate ./*.ttl 2>&1)
    echo "$report" | grep -E 'error|warning' || true
    echo "$report" | grep -q '^Found 0 errors' && ! echo "$report" | grep -qi 'warning'
}

# enable: 1 or 0; output: the file to write; the input, the demo unless given.
lv2apply() {
    command lv2apply -c dbEnable "$1" -c dbMain 0.8 -c dbPitch 0.3 -i "${3:-$work/in.wav}" -o "$2" "$uri"
}

ffmpegLv2() {
    local input=$1 plugin=$2 enable=$3 output=$4
    ffmpeg -nostdin -hide_banner -loglevel error -i "$input" \
        -af "lv2=p=${plugin//:/\\\\:}:c=dbEnable=$enable|dbMain=0.8|dbPitch=0.3" -c:a pcm_f32le "$output"
}

gstElement() {
    gst-inspect-1.0 lv2 | sed -n 's/^ *\([^ :]*\): Olvar$/\1/p'
}

# GStreamer's LV2 elements start toggle ports at false whatever the plug-in's default, so
# both switches are set.
gstreamer() {
    local element
    element=$(gstElement)
    [ -n "$element" ] || { echo "gst-inspect-1.0 lists no element for Olvar"; return 1; }
    gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! audioconvert \
        ! "$element" dbEnable="$1" enabled=true dbMain=0.8 dbPitch=0.3 \
        ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$2"
}

lv2applyRendersAsTheVst3() { lv2apply 1 "$work/lv2apply.wav" && sameSamples "$work/expected.wav" "$work/lv2apply.wav"; }
lv2applyRendersQuietTonesAsTheVst3() {
    lv2apply 1 "$work/lv2apply-quiet.wav" "$work/in-quiet.wav" && sameSamples "$work/expected-quiet.wav" "$work/lv2apply-quiet.wav"
}
ffmpegRendersAsTheVst3() { ffmpegLv2 "$work/in.wav" "$uri" 1 "$work/ffmpeg.wav" && sameSamples "$work/expected.wav" "$work/ffmpeg.wav"; }
gstreamerRendersAsTheVst3() { gstreamer true "$work/gst.wav" && sameSamples "$work/expected.wav" "$work/gst.wav"; }
ffmpegRendersMonoAsTheVst3() {
    ffmpegLv2 "$work/in-mono.wav" "$uri#mono" 1 "$work/ffmpeg-mono.wav" && sameSamples "$work/expected-mono.wav" "$work/ffmpeg-mono.wav"
}
lv2applyOffGivesTheInput() { lv2apply 0 "$work/lv2apply-off.wav" && sameSamples "$work/in.wav" "$work/lv2apply-off.wav"; }
ffmpegOffGivesTheInput() { ffmpegLv2 "$work/in.wav" "$uri" 0 "$work/ffmpeg-off.wav" && sameSamples "$work/in.wav" "$work/ffmpeg-off.wav"; }
gstreamerOffGivesTheInput() { gstreamer false "$work/gst-off.wav" && sameSamples "$work/in.wav" "$work/gst-off.wav"; }

check "lv2_validate finds no error or warning" validates
check "lv2apply (frame by frame) renders as the VST3 (blocks of 512)" lv2applyRendersAsTheVst3
check "lv2apply renders quiet 16-bit tones as the VST3" lv2applyRendersQuietTonesAsTheVst3
check "ffmpeg's lv2 filter renders as the VST3" ffmpegRendersAsTheVst3
check "GStreamer's element renders as the VST3" gstreamerRendersAsTheVst3
check "ffmpeg renders mono through the mono variant as the VST3" ffmpegRendersMonoAsTheVst3
check "lv2apply with Enable off gives the input back" lv2applyOffGivesTheInput
check "ffmpeg with Enable off gives the input back" ffmpegOffGivesTheInput
check "GStreamer with Enable off gives the input back" gstreamerOffGivesTheInput
finish
