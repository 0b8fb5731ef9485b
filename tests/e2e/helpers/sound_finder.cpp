// Finds which of the program's embedded sounds a recording holds, and when each started, by
// normalised cross-correlation of the recording with the opening of every decoded sound:
//
//   sound_finder RECORDING RATE [OPENING]
//
// RECORDING is raw signed 16-bit little-endian mono at RATE Hz, as SDL's disk audio driver writes
// it for the program. Prints one line per sound found, in order of time, then the length:
//
//   <start in seconds> <sound name> <correlation>
//   recording <seconds> s
//
// Each sound is converted to RATE by the same SDL code the program uses for its audio device, so
// a sound played whole or in part matches its opening exactly. The search runs at about 8 kHz to
// be fast, with a low threshold, and every candidate is then scored at the full rate, where the
// lag is exact. A sound cut off by the next one is still found as long as its first OPENING
// seconds (0.2 unless given) were played; the longer the opening, the less a sound whose start
// comes back later in it (a repeated note) matches twice.
#include <SDL_audio.h>
#include <SDL_error.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"
#include "platform/sound/SoundConversion.h"

namespace {

constexpr double kCandidate = 0.5;    // correlation at the search rate worth a closer look
constexpr double kThreshold = 0.9;    // correlation at the full rate that counts as found
constexpr double kSearchRate = 8000;  // Hz, roughly

using Signal = std::vector<float>;

struct Template {
  std::string Name;
  Signal Opening;         // at the full rate, from the onset
  Signal CoarseOpening;   // the same at the search rate
  std::size_t Onset = 0;  // full-rate samples of near-silence before the opening
};

struct Match {
  double Start;  // seconds
  const Template* Sound;
  double Score;
};

// Low-pass filters below the new Nyquist frequency, then keeps every `factor`-th value.
Signal Decimate(const Signal& in, std::size_t factor) {
  const std::size_t half = 4 * factor;
  std::vector<double> taps(2 * half + 1);
  const double cutoff = 0.4 / static_cast<double>(factor);  // in cycles per input sample
  double sum = 0;
  for (std::size_t j = 0; j < taps.size(); ++j) {
    const double n = static_cast<double>(j) - static_cast<double>(half);
    const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * n) / (M_PI * n);
    const double window =
        0.54 - 0.46 * std::cos(2 * M_PI * static_cast<double>(j) / static_cast<double>(2 * half));
    taps[j] = sinc * window;
    sum += taps[j];
  }
  Signal out;
  out.reserve(in.size() / factor + 1);
  for (std::size_t i = 0; i < in.size(); i += factor) {
    double acc = 0;
    for (std::size_t j = 0; j < taps.size(); ++j) {
      if (i + j >= half && i + j - half < in.size()) acc += taps[j] * in[i + j - half];
    }
    out.push_back(static_cast<float>(acc / sum));
  }
  return out;
}

Signal ToRate(const media::DecodedSound& sound, int rate) {
  const std::vector<std::uint8_t> bytes = soundoutput::ConvertSound(sound, AUDIO_S16SYS, 1, rate);
  Signal out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    out[i] = v;
  }
  return out;
}

Template MakeTemplate(const char* name, int rate, std::size_t factor, double opening) {
  const auto file = media::LookupResource(name, media::ResourceType::Wave);
  if (!file) throw std::runtime_error(std::string(name) + " is not in the program");
  const Signal full = ToRate(media::DecodeWave(media::ReadWave(*file)), rate);
  float peak = 0;
  for (float v : full) peak = std::max(peak, std::fabs(v));
  Template t{name, {}, {}, 0};
  while (t.Onset < full.size() && std::fabs(full[t.Onset]) < 0.05f * peak) ++t.Onset;
  const std::size_t length =
      std::min(full.size() - t.Onset, static_cast<std::size_t>(opening * rate));
  t.Opening.assign(full.begin() + static_cast<std::ptrdiff_t>(t.Onset),
                   full.begin() + static_cast<std::ptrdiff_t>(t.Onset + length));
  t.CoarseOpening = Decimate(t.Opening, factor);
  return t;
}

double Correlation(const float* a, const float* b, std::size_t n) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t k = 0; k < n; ++k) {
    ab += static_cast<double>(a[k]) * b[k];
    aa += static_cast<double>(a[k]) * a[k];
    bb += static_cast<double>(b[k]) * b[k];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The best full-rate correlation within a few samples of a coarse lag.
Match Refine(const Signal& recording, const Template& t, std::size_t coarseLag, std::size_t factor,
             int rate) {
  Match best{0, &t, 0};
  const std::size_t n = t.Opening.size();
  const std::size_t reach = 2 * factor;
  const std::size_t centre = coarseLag * factor;
  const std::size_t from = centre > reach ? centre - reach : 0;
  for (std::size_t p = from; p <= centre + reach && p + n <= recording.size(); ++p) {
    const double score = Correlation(recording.data() + p, t.Opening.data(), n);
    if (score > best.Score) {
      best.Score = score;
      best.Start = (static_cast<double>(p) - static_cast<double>(t.Onset)) / rate;
    }
  }
  return best;
}

// Every place where the template's opening is found. Lags correlating above kCandidate at the
// search rate come in runs; in a tone the run has a peak every period, and for a high tone the
// true start need not be the highest of them at the search rate, so every peak of a run is scored
// at the full rate. A run may also span two plays of the same sound close together. The matches
// near each other are sorted out afterwards.
void Search(const Signal& recording, const Signal& coarse, const std::vector<double>& energy,
            const Template& t, std::size_t factor, int rate, std::vector<Match>& found) {
  const std::size_t n = t.CoarseOpening.size();
  if (n < 8 || coarse.size() < n) return;
  double templateEnergy = 0;
  for (float v : t.CoarseOpening) templateEnergy += static_cast<double>(v) * v;
  if (templateEnergy <= 0) return;
  const float* tp = t.CoarseOpening.data();
  const auto score = [&](std::size_t lag) {
    const double windowEnergy = energy[lag + n] - energy[lag];
    if (windowEnergy <= 1e-3 * templateEnergy) return 0.0;
    const float* sp = coarse.data() + lag;
    float dot = 0;
    for (std::size_t k = 0; k < n; ++k) dot += sp[k] * tp[k];
    return dot / std::sqrt(windowEnergy * templateEnergy);
  };
  std::vector<double> scores(coarse.size() - n + 1);
  for (std::size_t lag = 0; lag < scores.size(); ++lag) scores[lag] = score(lag);

  std::size_t lag = 0;
  while (lag < scores.size()) {
    if (scores[lag] < kCandidate) {
      ++lag;
      continue;
    }
    // A run lasts while candidates keep coming within one opening of each other.
    std::size_t end = lag, last = lag;
    while (end < scores.size() && end <= last + n) {
      if (scores[end] >= kCandidate) last = end;
      ++end;
    }
    for (std::size_t k = lag; k <= last; ++k) {
      const bool peak = (k == 0 || scores[k] >= scores[k - 1]) &&
                        (k + 1 >= scores.size() || scores[k] >= scores[k + 1]);
      if (peak && scores[k] >= kCandidate) {
        const Match m = Refine(recording, t, k, factor, rate);
        if (m.Score >= kThreshold) found.push_back(m);
      }
    }
    lag = last + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: sound_finder RECORDING RATE [OPENING]\n");
    return 2;
  }
  try {
    const int rate = std::atoi(argv[2]);
    const double opening = argc == 4 ? std::atof(argv[3]) : 0.2;
    if (rate < kSearchRate) throw std::runtime_error("the rate must be at least 8000 Hz");
    if (opening <= 0) throw std::runtime_error("the opening must be a positive number of seconds");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    Signal recording(bytes.size() / 2);
    for (std::size_t i = 0; i < recording.size(); ++i) {
      const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
      const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
      recording[i] = static_cast<std::int16_t>(lo | (hi << 8));
    }
    const auto factor = static_cast<std::size_t>(std::max(1.0, std::floor(rate / kSearchRate)));
    const Signal coarse = Decimate(recording, factor);
    std::vector<double> energy(coarse.size() + 1, 0.0);
    for (std::size_t i = 0; i < coarse.size(); ++i) {
      energy[i + 1] = energy[i] + static_cast<double>(coarse[i]) * coarse[i];
    }

    std::vector<Template> templates;
    for (const char* name : soundoutput::kProgramSounds) {
      templates.push_back(MakeTemplate(name, rate, factor, opening));
    }
    std::vector<Match> found;
    for (const Template& t : templates) Search(recording, coarse, energy, t, factor, rate, found);

    // Near one another the best match counts: the full-rate peaks of one play of a sound, or the
    // openings of several sounds that match the same stretch.
    std::sort(found.begin(), found.end(),
              [](const Match& a, const Match& b) { return a.Score > b.Score; });
    std::vector<Match> kept;
    for (const Match& m : found) {
      const bool taken = std::any_of(kept.begin(), kept.end(), [&](const Match& k) {
        return std::fabs(k.Start - m.Start) < opening / 2;
      });
      if (!taken) kept.push_back(m);
    }
    std::sort(kept.begin(), kept.end(),
              [](const Match& a, const Match& b) { return a.Start < b.Start; });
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
