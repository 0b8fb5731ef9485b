// Reads a sink's recording (monitor_recorder's RAW and STAMPS) against the exact samples that were
// meant to be played, and says which sound played when, whether each came out intact, and, given
// the key presses (key_injector's output), how long each key took to be heard:
//
//   sound_check RAW STAMPS [--click] [--keys KEYS]
//
// The templates are the program's embedded sounds converted to 48 kHz mono by the same SDL code
// the program uses for its device, or with --click the floor client's click. The recording is
// walked sample by sample: it must be silence, or the sound playing, or the start of another
// sound, which cuts off the one before at that very sample; anything else is damage, told apart
// as a gap (silence inserted, then the sound goes on), a loss (part of the sound skipped) or a
// clipped start (a sound heard from a few milliseconds in). Prints
//
//   sound <CLOCK_MONOTONIC s of its first sample> <name> <samples played> <whole|cut> <clean|gap
//   MS|lost MS|clipped MS|garbled>... key <n> <latency ms|missing> summary sounds <n> damaged <n>
//   keys <n> heard <n> extra <n> median <ms> p95 <ms>
#include <SDL_audio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Click.h"
#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"
#include "platform/sound/SoundConversion.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTolerance = 2;         // a float round trip in the server may move a sample by one
constexpr std::size_t kVerify = 480;  // samples that must match again after a gap or a loss
constexpr std::size_t kMaxShift = kRate / 2;
constexpr std::size_t kIdentify = 48;  // heard samples at a sound's start that identify it
constexpr std::size_t kMaxClipped = kRate / 100;  // how much of a sound's start may be missing
// How far before its key a sound's time may come out. The time is a bound from the stamps, which
// holds where the server hands the monitor's samples over as they play; a null sink hands each
// piece it mixes over at once, up to its own buffer before that piece plays (measured: a program
// whose new sound waits behind a 5 ms sink buffer came out up to 3.9 ms before its key). Keys
// come at least 120 ms apart, so a sound this early is still told from the last key's.
constexpr double kEarliest = 0.005;

using Samples = std::vector<std::int16_t>;

struct Template {
  std::string Name;
  Samples Data;
  std::size_t Lead = 0;  // samples within the tolerance of silence before the sound is heard
};

struct Found {
  std::size_t Start;
  const Template* Sound;
  std::size_t Played = 0;
  std::vector<std::string> Damage;
};

// A stretch recorded in one connection, with its stamps: (samples so far, seconds).
struct Segment {
  std::size_t From, To;  // samples
  std::vector<std::pair<double, double>> Stamps;

  // When sample `n` was played, in CLOCK_MONOTONIC seconds. A read returns once its samples were
  // played, or later, so the earliest stamp, less the samples after `n`, bounds it; only stamps
  // within a second count, because how far ahead of time the server mixes changes with the
  // latency its clients ask for.
  double TimeOf(std::size_t n) const {
    double best = 1e300;
    for (const auto& [end, seconds] : Stamps) {
      if (std::fabs(end - static_cast<double>(n)) <= kRate)
        best = std::min(best, seconds - (end - static_cast<double>(n)) / kRate);
    }
    return best;
  }
};

bool Near(int a, int b) {
  return std::abs(a - b) <= kTolerance;
}

Template MakeTemplate(std::string name, Samples data) {
  Template t{std::move(name), std::move(data), 0};
  while (t.Lead < t.Data.size() && Near(t.Data[t.Lead], 0)) ++t.Lead;
  return t;
}

std::vector<Template> ProgramSounds() {
  std::vector<Template> out;
  for (const char* name : soundoutput::kProgramSounds) {
    const auto file = media::LookupResource(name, media::ResourceType::Wave);
    if (!file) throw std::runtime_error(std::string(name) + " is not in the program");
    const auto bytes = soundoutput::ConvertSound(media::DecodeWave(media::ReadWave(*file)),
                                                 AUDIO_S16SYS, 1, kRate);
    Samples s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    out.push_back(MakeTemplate(name, std::move(s)));
  }
  return out;
}

class Walker {
 public:
  Walker(const Samples& rec, const std::vector<Template>& templates)
      : rec_(rec), templates_(templates) {}

  std::vector<Found> Walk(std::size_t from, std::size_t to) {
    std::vector<Found> found;
    Found* cur = nullptr;
    bool lost = false;  // in a garbled stretch, no sound playing
    std::size_t lostSince = from;
    std::size_t i = from;
    while (i < to) {
      if (Near(rec_[i], Expected(cur, i))) {
        ++i;
        continue;
      }
      const std::size_t earliest = cur ? cur->Start + 1 : from;
      std::size_t start = 0;
      if (const Template* t = Identify(i, earliest, to, start)) {
        if (cur) cur->Played = start - cur->Start;
        found.push_back({start, t, 0, {}});
        cur = &found.back();
        lost = false;
        ++i;
        continue;
      }
      if (cur && i - cur->Start < cur->Sound->Data.size() && Resync(*cur, i, to)) continue;
      // A clipped start shows where the trouble begins, or within its first moments.
      std::size_t clipped = 0;
      const bool early = !lost || i - lostSince < kMaxClipped;
      if (const Template* t = early ? IdentifyClipped(i, to, start, clipped) : nullptr) {
        if (cur) cur->Played = i - cur->Start;
        found.push_back({start, t, 0, {Ms("clipped", clipped)}});
        cur = &found.back();
        ++i;
        continue;
      }
      if (cur && !lost) cur->Damage.push_back("garbled");
      if (cur) cur->Played = i - cur->Start;
      cur = nullptr;
      if (!lost) lostSince = i;
      lost = true;
      ++i;
    }
    if (cur) cur->Played = std::min(to - cur->Start, cur->Sound->Data.size());
    return found;
  }

 private:
  int Expected(const Found* cur, std::size_t i) const {
    if (!cur) return 0;
    const std::size_t k = i - cur->Start;
    return k < cur->Sound->Data.size() ? cur->Sound->Data[k] : 0;
  }

  std::size_t Run(std::size_t at, const Samples& s, std::size_t from, std::size_t limit,
                  std::size_t to) const {
    std::size_t n = 0;
    while (from + n < s.size() && n < limit && at + n < to && Near(rec_[at + n], s[from + n])) ++n;
    return n;
  }

  // The sound that starts at or shortly before `i` (its quiet lead may lie before `i`), matching
  // for its lead and kIdentify samples more (damage may follow); the longest match wins.
  const Template* Identify(std::size_t i, std::size_t earliest, std::size_t to,
                           std::size_t& start) const {
    const Template* best = nullptr;
    std::size_t bestRun = 0;
    for (const Template& t : templates_) {
      const std::size_t need = std::min(t.Data.size(), t.Lead + kIdentify);
      if (need == 0) continue;
      const std::size_t back = t.Lead + 64;
      std::size_t c = i > earliest + back ? i - back : earliest;
      for (; c <= i; ++c) {
        if (i - c >= t.Data.size() || !Near(rec_[i], t.Data[i - c])) continue;  // cheap first
        const std::size_t run = Run(c, t.Data, 0, t.Data.size(), to);
        if (run >= need && run > bestRun && c + run > i) {
          best = &t;
          bestRun = run;
          start = c;
        }
      }
    }
    return best;
  }

  // A sound heard from a few milliseconds past its start on, at `i`: its first heard sample and
  // kVerify more match it from there. `start` is where it would have begun; `clipped`, how many
  // of its samples were not heard. The least clipped wins.
  const Template* IdentifyClipped(std::size_t i, std::size_t to, std::size_t& start,
                                  std::size_t& clipped) const {
    const Template* best = nullptr;
    for (const Template& t : templates_) {
      const std::size_t last = std::min(t.Data.size(), t.Lead + kMaxClipped);
      for (std::size_t k = t.Lead + 1; k < last && (!best || k - t.Lead < clipped); ++k) {
        if (k > i || !Near(rec_[i], t.Data[k])) continue;  // cheap first
        const std::size_t v = std::min(kVerify, t.Data.size() - k);
        if (Run(i, t.Data, k, v, to) == v) {
          best = &t;
          start = i - k;
          clipped = k - t.Lead;
          break;
        }
      }
    }
    return best;
  }

  // Damage inside the playing sound: silence where the sound was (a gap), part of the sound
  // skipped (a loss), or both: the sound goes on at position p from the next sample heard. Of
  // the places that fit (a tone repeats), the one nearest to no loss is taken. Moves the sound's
  // start to follow it.
  bool Resync(Found& cur, std::size_t& i, std::size_t to) {
    const Samples& s = cur.Sound->Data;
    const std::size_t k = i - cur.Start;
    std::size_t j = i;
    while (j < to && j - i < kMaxShift && Near(rec_[j], 0)) ++j;
    if (j >= to || j - i >= kMaxShift) return false;
    const std::size_t p0 = k + (j - i);  // where the sound would be with silence only
    const auto fits = [&](std::size_t p) {
      if (p >= s.size()) return false;
      const std::size_t v = std::min(kVerify, s.size() - p);
      return Run(j, s, p, v, to) == v;
    };
    for (std::size_t reach = 0; reach < kMaxShift; ++reach) {
      for (const std::size_t p : {p0 + reach, p0 >= reach ? p0 - reach : s.size()}) {
        if (p < k || !fits(p)) continue;  // a sound never plays part of itself twice
        // How much later (a gap) or sooner (a loss) the rest of the sound came than it should.
        const std::size_t start = j - p;
        if (start > cur.Start) cur.Damage.push_back(Ms("gap", start - cur.Start));
        if (start < cur.Start) cur.Damage.push_back(Ms("lost", cur.Start - start));
        if (start == cur.Start) cur.Damage.push_back("garbled");
        cur.Start = j - p;
        i = j;
        return true;
      }
      if (p0 + reach >= s.size() && reach > p0) break;
    }
    return false;
  }

  static std::string Ms(const char* what, std::size_t samples) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.2fms", what, 1000.0 * samples / kRate);
    return text;
  }

  const Samples& rec_;
  const std::vector<Template>& templates_;
};

Samples ReadRaw(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  Samples s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

std::vector<Segment> ReadStamps(const char* path, std::size_t total) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::vector<Segment> segments{{0, total, {}}};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "break") {
      std::size_t at;
      fields >> at;
      segments.back().To = at;
      segments.push_back({at, total, {}});
      continue;
    }
    long long ns;
    fields >> ns;
    segments.back().Stamps.emplace_back(std::atof(first.c_str()), ns / 1e9);
  }
  for (Segment& s : segments) s.To = std::min(s.To, total);
  return segments;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = p * (v.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - lo);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 3)
      throw std::invalid_argument("usage: sound_check RAW STAMPS [--click] [--keys KEYS]");
    bool click = false;
    const char* keysPath = nullptr;
    for (int a = 3; a < argc; ++a) {
      if (std::strcmp(argv[a], "--click") == 0) {
        click = true;
      } else if (std::strcmp(argv[a], "--keys") == 0 && a + 1 < argc) {
        keysPath = argv[++a];
      } else {
        throw std::invalid_argument(std::string("unknown argument ") + argv[a]);
      }
    }
    const Samples rec = ReadRaw(argv[1]);
    const std::vector<Segment> segments = ReadStamps(argv[2], rec.size());
    std::vector<Template> templates;
    if (click) {
      templates.push_back(MakeTemplate("click", FloorClick()));
    } else {
      templates = ProgramSounds();
    }

    struct Timed {
      double Time;
      Found F;
    };
    std::vector<Timed> sounds;
    Walker walker(rec, templates);
    for (const Segment& seg : segments) {
      if (seg.From >= seg.To || seg.Stamps.empty()) continue;
      for (Found& f : walker.Walk(seg.From, seg.To)) {
        const double time = seg.TimeOf(f.Start);
        sounds.push_back({time, std::move(f)});
      }
    }
    int damaged = 0;
    for (const Timed& s : sounds) {
      std::printf("sound %.6f %s %zu %s", s.Time, s.F.Sound->Name.c_str(), s.F.Played,
                  s.F.Played >= s.F.Sound->Data.size() ? "whole" : "cut");
      if (s.F.Damage.empty()) std::printf(" clean");
      for (const std::string& d : s.F.Damage) std::printf(" %s", d.c_str());
      std::printf("\n");
      if (!s.F.Damage.empty()) ++damaged;
    }

    std::vector<double> keys;
    if (keysPath) {
      std::ifstream in(keysPath);
      if (!in) throw std::runtime_error(std::string("cannot read ") + keysPath);
      long long ns;
      std::string name;
      while (in >> ns >> name) keys.push_back(ns / 1e9);
    }
    std::vector<double> latencies;
    std::vector<bool> used(sounds.size(), false);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const double until = (k + 1 < keys.size() ? keys[k + 1] : keys[k] + 1.0) - kEarliest;
      bool heard = false;
      for (std::size_t s = 0; s < sounds.size(); ++s) {
        if (!used[s] && sounds[s].Time >= keys[k] - kEarliest && sounds[s].Time < until) {
          used[s] = true;
          latencies.push_back(1000 * (sounds[s].Time - keys[k]));
          std::printf("key %zu %.2f\n", k, latencies.back());
          heard = true;
          break;
        }
      }
      if (!heard) std::printf("key %zu missing\n", k);
    }
    int extra = 0;
    if (!keys.empty()) {
      for (std::size_t s = 0; s < sounds.size(); ++s)
        if (!used[s] && sounds[s].Time >= keys.front() - kEarliest) ++extra;
    }
    std::printf("summary sounds %zu damaged %d keys %zu heard %zu extra %d median %.2f p95 %.2f\n",
                sounds.size(), damaged, keys.size(), latencies.size(), extra,
                Percentile(latencies, 0.5), Percentile(latencies, 0.95));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sound_check: %s\n", e.what());
    return 1;
  }
  return 0;
}
