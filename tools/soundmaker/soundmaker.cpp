// soundmaker: synthesises sound effects and music loops from text descriptions and encodes them as
// Ogg Vorbis (44,100 Hz).
//
//   soundmaker --out <run folder> <description>...
//
// A description is a list of lines ('#' starts a comment line):
//   output   <file relative to the run folder, ".ogg">
//   channels <1|2>
//   length   <seconds>            the exact length of the sound
//   loop                          sound that ends is carried round to the start (music loops)
//   tempo    <beats per minute>   for note and arp lines (default 120)
//   pitch    <factor>             multiplies the frequencies of the voice, note and arp lines
//                                 after it (default 1): one voice, higher or lower
//   envelope <attack s> <release s>   for note and arp lines (default 0.01 0.1)
//   voice <wave> <start s> <duration s> <from Hz> <to Hz> <amplitude> <attack s> <release s> <decay /s> <pan>
//   note  <wave> <beat> <beats> <midi note> <amplitude> <decay /s> <pan>
//   arp   <wave> <beat> <beats> <step beats> <amplitude> <decay /s> <pan> <midi note>...
// Waves: sine, triangle, square, saw, organ (a sine with two overtones) and noise, for which the
// two frequencies are the cut-off of a low-pass filter. Pan runs from -1 (left) to 1 (right). The
// mix is scaled to one peak level. Noise comes from a fixed seed and the stream's serial
// number from the output name, so the same description always gives the same bytes. A
// description may make a family of sounds from "row" lines (tools/common/ToolSupport.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/OggEncode.h"
#include "tools/common/ToolSupport.h"

namespace {

using toolsupport::Fail;

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Voice {
  std::string wave;
  double start = 0, duration = 0, f0 = 0, f1 = 0, amp = 0, attack = 0, release = 0, decay = 0, pan = 0;
};

struct Sound {
  std::string output;
  int channels = 1;
  double length = 0;
  bool loop = false;
  std::vector<Voice> voices;
};

bool Number(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && !*end && std::isfinite(v);
}

bool KnownWave(const std::string& w) {
  return w == "sine" || w == "triangle" || w == "square" || w == "saw" || w == "organ" || w == "noise";
}

double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

bool ReadSound(const std::string& path, const std::vector<std::string>& lines, Sound& s) {
  double tempo = 120, attack = 0.01, release = 0.1, pitch = 1;
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::istringstream ls(lines[n - 1]);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty() || w[0][0] == '#') continue;
    std::vector<double> v(w.size(), 0.0);
    bool ok = true;
    size_t firstNumber = (w[0] == "voice" || w[0] == "note" || w[0] == "arp") ? 2 : 1;
    if (w[0] != "output")
      for (size_t i = firstNumber; i < w.size(); ++i) ok = ok && Number(w[i], v[i]);
    const std::string& k = w[0];
    if (k == "output" && w.size() == 2) {
      s.output = w[1];
    } else if (k == "channels" && w.size() == 2 && ok && (v[1] == 1 || v[1] == 2)) {
      s.channels = static_cast<int>(v[1]);
    } else if (k == "length" && w.size() == 2 && ok && v[1] > 0 && v[1] <= 600) {
      s.length = v[1];
    } else if (k == "loop" && w.size() == 1) {
      s.loop = true;
    } else if (k == "tempo" && w.size() == 2 && ok && v[1] > 0) {
      tempo = v[1];
    } else if (k == "pitch" && w.size() == 2 && ok && v[1] > 0) {
      pitch = v[1];
    } else if (k == "envelope" && w.size() == 3 && ok) {
      attack = v[1], release = v[2];
    } else if (k == "voice" && w.size() == 11 && ok && KnownWave(w[1])) {
      s.voices.push_back({w[1], v[2], v[3], v[4] * pitch, v[5] * pitch, v[6], v[7], v[8], v[9], v[10]});
    } else if (k == "note" && w.size() == 8 && ok && KnownWave(w[1])) {
      double beat = 60.0 / tempo, hz = MidiHz(v[4]) * pitch;
      s.voices.push_back({w[1], v[2] * beat, v[3] * beat, hz, hz, v[5], attack, release, v[6], v[7]});
    } else if (k == "arp" && w.size() >= 9 && ok && KnownWave(w[1]) && v[4] > 0) {
      double beat = 60.0 / tempo;
      size_t i = 0;
      for (double b = v[2]; b < v[2] + v[3] - 1e-9; b += v[4], ++i) {
        double hz = MidiHz(v[8 + i % (w.size() - 8)]) * pitch;
        s.voices.push_back({w[1], b * beat, v[4] * beat, hz, hz, v[5], attack, release, v[6], v[7]});
      }
    } else {
      return Fail(path + ":" + std::to_string(n) + ": bad line");
    }
  }
  if (s.output.empty() || s.length <= 0) return Fail(path + ": output and length are needed");
  return true;
}

// Renders every voice into interleaved float samples.
std::vector<float> Render(const Sound& s) {
  const size_t frames = static_cast<size_t>(std::llround(s.length * kRate));
  std::vector<float> mix(frames * s.channels, 0.0f);
  uint32_t noise = 0x2545F491u;
  for (const Voice& v : s.voices) {
    size_t first = static_cast<size_t>(std::llround(v.start * kRate));
    size_t count = static_cast<size_t>(std::llround(v.duration * kRate));
    double phase = 0, lowpass = 0;
    double gainL = s.channels == 2 ? std::sqrt((1 - std::clamp(v.pan, -1.0, 1.0)) / 2) : 1.0;
    double gainR = s.channels == 2 ? std::sqrt((1 + std::clamp(v.pan, -1.0, 1.0)) / 2) : 1.0;
    for (size_t i = 0; i < count; ++i) {
      double t = static_cast<double>(i) / kRate, f = v.f0 + (v.f1 - v.f0) * (count > 1 ? double(i) / (count - 1) : 0);
      double y;
      if (v.wave == "noise") {
        noise = noise * 69069u + 1u;
        double white = (noise >> 8) / 8388608.0 - 1.0;
        double a = 1.0 - std::exp(-2 * kPi * f / kRate);
        lowpass += a * (white - lowpass);
        y = lowpass * 2.0;
      } else {
        double p = phase - std::floor(phase);
        if (v.wave == "sine") {
          y = std::sin(2 * kPi * p);
        } else if (v.wave == "triangle") {
          y = 1 - 4 * std::fabs(p - 0.5);
        } else if (v.wave == "square") {
          y = std::tanh(std::sin(2 * kPi * p) * 4) * 0.7;  // rounded edges: fewer harsh overtones
        } else if (v.wave == "saw") {
          y = (2 * p - 1) * 0.6;
        } else {
          y = (std::sin(2 * kPi * p) + 0.5 * std::sin(4 * kPi * p) + 0.25 * std::sin(6 * kPi * p)) / 1.75;
        }
        phase += f / kRate;
      }
      double env = 1.0;
      if (v.attack > 0 && t < v.attack) env = t / v.attack;
      double left = v.duration - t;
      if (v.release > 0 && left < v.release) env = std::min(env, left / v.release);
      env *= std::exp(-v.decay * t);
      double out = y * env * v.amp;
      size_t frame = first + i;
      if (frame >= frames) {
        if (!s.loop) break;
        frame %= frames;
      }
      if (s.channels == 2) {
        mix[2 * frame] += static_cast<float>(out * gainL);
        mix[2 * frame + 1] += static_cast<float>(out * gainR);
      } else {
        mix[frame] += static_cast<float>(out);
      }
    }
  }
  float peak = 0;
  for (float x : mix) peak = std::max(peak, std::fabs(x));
  // Every sound peaks at the same level (callers set the loudness by volume), with headroom
  // because lossy coding overshoots the peaks of noisy sounds.
  if (peak > 0)
    for (float& x : mix) x *= 0.8f / peak;
  return mix;
}

uint32_t Serial(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h & 0x7FFFFFFF;
}

bool Encode(const Sound& s, const std::vector<float>& pcm, std::vector<uint8_t>& out) {
  const size_t channels = static_cast<size_t>(s.channels);
  auto sample = [&](size_t frame, int c) { return pcm[frame * channels + static_cast<size_t>(c)]; };
  auto put = [&](const unsigned char* bytes, size_t count) { out.insert(out.end(), bytes, bytes + count); };
  if (!oggencode::EncodeVorbis(s.channels, kRate, 0.4f, static_cast<int>(Serial(s.output)),
                               pcm.size() / channels, sample, put))
    return Fail("encoder refused the settings");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  toolsupport::ToolName() = "soundmaker";
  const toolsupport::Arguments args = toolsupport::ParseArguments(argc, argv, {"--out"});
  const std::string outRoot = args.Option("--out");
  const std::vector<std::string>& descriptions = args.files;
  if (outRoot.empty() || descriptions.empty()) {
    std::fprintf(stderr, "usage: soundmaker --out <run folder> <description>...\n");
    return 2;
  }
  bool ok = true;
  for (const std::string& d : descriptions) {
    std::vector<std::vector<std::string>> copies;
    if (!toolsupport::ReadDescription(d, copies)) {
      ok = false;
      continue;
    }
    for (const std::vector<std::string>& lines : copies) {
      Sound s;
      std::vector<uint8_t> bytes;
      ok = ReadSound(d, lines, s) && Encode(s, Render(s), bytes) &&
           toolsupport::WriteOutput(outRoot + "/" + s.output, bytes) && ok;
    }
  }
  return ok ? 0 : 1;
}
