// Finds which of the program's embedded sounds a recording holds, and when each started, by
// normalised cross-correlation of the recording with the opening of every decoded sound:
//
//   sound_finder RECORDING RATE
//
// RECORDING is raw signed 16-bit little-endian mono at RATE Hz, as SDL's disk audio driver writes
// it for the program. Prints one line per sound found, in order of time:
//
//   <start in seconds> <sound name> <correlation>
//
// Both signals are brought to about 8 kHz first, which keeps the search fast and loses nothing
// that tells the sounds apart. A sound cut off by the next one is still found as long as its
// first kOpening seconds of sound were played.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"

namespace {

constexpr const char* kSoundNames[] = {
    "IDR_WAVE1",  "IDR_WAVE2",  "IDR_WAVE3",     "IDR_WAVE4",     "IDR_WAVE5",    "IDR_WAVE6",
    "IDR_WAVE7",  "IDR_WAVE8",  "IDR_WAVE9",     "IDR_WAVE10",    "IDR_WAVE11",   "IDR_WAVE12",
    "IDR_WAVE13", "IDR_WAVE14", "IDR_WAVE_TCHA", "IDR_WAVE_GATO", "IDR_WAVE_CAO",
};
constexpr double kOpening = 0.12;     // seconds of each sound searched for
constexpr double kThreshold = 0.85;   // correlation that counts as found
constexpr double kSearchRate = 8000;  // Hz, roughly

struct Template {
  std::string Name;
  std::vector<float> Samples;  // at the search rate
  std::size_t Onset = 0;       // samples of near-silence left out before the opening
  double Energy = 0;
};

struct Match {
  double Start;  // seconds
  std::size_t Lag;
  const Template* Sound;
  double Score;
};

// Box-filters and keeps every `factor`-th value: enough of a low-pass for a correlation.
std::vector<float> Decimate(const std::vector<float>& in, std::size_t factor) {
  std::vector<float> out;
  out.reserve(in.size() / factor + 1);
  for (std::size_t i = 0; i + factor <= in.size(); i += factor) {
    float sum = 0;
    for (std::size_t k = 0; k < factor; ++k) sum += in[i + k];
    out.push_back(sum / static_cast<float>(factor));
  }
  return out;
}

std::vector<float> Resample(const std::vector<std::int16_t>& in, double from, double to) {
  std::vector<float> out;
  if (in.empty()) return out;
  const auto count = static_cast<std::size_t>(static_cast<double>(in.size()) * to / from);
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double pos = static_cast<double>(i) * from / to;
    const auto j = static_cast<std::size_t>(pos);
    const double frac = pos - static_cast<double>(j);
    const double a = in[std::min(j, in.size() - 1)];
    const double b = in[std::min(j + 1, in.size() - 1)];
    out.push_back(static_cast<float>(a + (b - a) * frac));
  }
  return out;
}

Template MakeTemplate(const char* name, double rate, std::size_t factor) {
  const auto file = media::LookupResource(name, media::ResourceType::Wave);
  if (!file) throw std::runtime_error(std::string(name) + " is not in the program");
  const media::DecodedSound decoded = media::DecodeWave(media::ReadWave(*file));
  const std::vector<float> full =
      Decimate(Resample(decoded.Samples, decoded.SampleRate, rate), factor);
  float peak = 0;
  for (float v : full) peak = std::max(peak, std::fabs(v));
  Template t{name, {}, 0, 0};
  while (t.Onset < full.size() && std::fabs(full[t.Onset]) < 0.05f * peak) ++t.Onset;
  const double searchRate = rate / static_cast<double>(factor);
  const std::size_t length =
      std::min(full.size() - t.Onset, static_cast<std::size_t>(kOpening * searchRate));
  t.Samples.assign(full.begin() + static_cast<std::ptrdiff_t>(t.Onset),
                   full.begin() + static_cast<std::ptrdiff_t>(t.Onset + length));
  for (float v : t.Samples) t.Energy += static_cast<double>(v) * v;
  return t;
}

// Every lag where the template correlates above the threshold, the best of each run.
void Search(const std::vector<float>& signal, const std::vector<double>& prefixEnergy,
            const Template& t, double searchRate, std::vector<Match>& found) {
  const std::size_t n = t.Samples.size();
  if (n < 8 || signal.size() < n || t.Energy <= 0) return;
  const float* tp = t.Samples.data();
  Match best{0, 0, nullptr, 0};
  for (std::size_t lag = 0; lag + n <= signal.size(); ++lag) {
    const double windowEnergy = prefixEnergy[lag + n] - prefixEnergy[lag];
    double score = 0;
    if (windowEnergy > 1e-3 * t.Energy) {
      const float* sp = signal.data() + lag;
      float dot = 0;
      for (std::size_t k = 0; k < n; ++k) dot += sp[k] * tp[k];
      score = dot / std::sqrt(windowEnergy * t.Energy);
    }
    if (score >= kThreshold && score > best.Score) {
      best = {(static_cast<double>(lag) - static_cast<double>(t.Onset)) / searchRate, lag, &t,
              score};
    }
    // A run of high correlation ends once the template has slid past it.
    if (best.Sound && lag > best.Lag + n) {
      found.push_back(best);
      best = {0, 0, nullptr, 0};
    }
  }
  if (best.Sound) found.push_back(best);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sound_finder RECORDING RATE\n");
    return 2;
  }
  try {
    const double rate = std::atof(argv[2]);
    if (rate < kSearchRate) throw std::runtime_error("the rate must be at least 8000 Hz");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::int16_t> recording(bytes.size() / 2);
    for (std::size_t i = 0; i < recording.size(); ++i) {
      const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
      const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
      recording[i] = static_cast<std::int16_t>(lo | (hi << 8));
    }
    const auto factor = static_cast<std::size_t>(std::max(1.0, std::floor(rate / kSearchRate)));
    const double searchRate = rate / static_cast<double>(factor);
    const std::vector<float> signal =
        Decimate(std::vector<float>(recording.begin(), recording.end()), factor);
    std::vector<double> prefixEnergy(signal.size() + 1, 0.0);
    for (std::size_t i = 0; i < signal.size(); ++i) {
      prefixEnergy[i + 1] = prefixEnergy[i] + static_cast<double>(signal[i]) * signal[i];
    }

    std::vector<Template> templates;
    for (const char* name : kSoundNames) templates.push_back(MakeTemplate(name, rate, factor));
    std::vector<Match> found;
    for (const Template& t : templates) Search(signal, prefixEnergy, t, searchRate, found);

    // Where the openings of several sounds match the same stretch, the best match names it.
    std::sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
      return a.Score > b.Score;
    });
    std::vector<Match> kept;
    for (const Match& m : found) {
      const double span = kOpening / 2;
      const bool taken = std::any_of(kept.begin(), kept.end(), [&](const Match& k) {
        return std::fabs(k.Start - m.Start) < span;
      });
      if (!taken) kept.push_back(m);
    }
    std::sort(kept.begin(), kept.end(), [](const Match& a, const Match& b) {
      return a.Start < b.Start;
    });
    for (const Match& m : kept) {
      std::printf("%.3f %s %.3f\n", m.Start, m.Sound->Name.c_str(), m.Score);
    }
    std::printf("recording %.3f s\n", static_cast<double>(recording.size()) / rate);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sound_finder: %s\n", e.what());
    return 1;
  }
  return 0;
}
