// Every sound, decoded through the program's own path, is as loud as the others: its gated,
// K-weighted level lies within 2 dB of the median of the rest, and no sample reaches the ends of
// the 8-bit range, where a sound raised too far would clip.
//
// The level is that of tools/mediagen/loudness.py, which brought the sounds to one level: the
// K-weighting filter of loudness meters (a +4 dB shelf above about 1.7 kHz and a 38 Hz low cut)
// at the sound's own rate, mean square in 10 ms blocks, and only the blocks above -70 dB and at
// most 10 dB under their mean counted, so that pauses and quiet tails leave the level alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"

namespace {

struct Biquad {
  double B0, B1, B2, A1, A2;  // normalised so that a0 is 1
  double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;

  Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
      : B0(b0 / a0), B1(b1 / a0), B2(b2 / a0), A1(a1 / a0), A2(a2 / a0) {}

  double Step(double x) {
    const double y = B0 * x + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
    X2 = X1, X1 = x, Y2 = Y1, Y1 = y;
    return y;
  }
};

// The two stages of the K-weighting filter, worked out for `rate`.
std::vector<Biquad> KWeighting(double rate) {
  std::vector<Biquad> stages;
  {
    const double a = std::pow(10.0, 3.99984385397 / 40.0);
    const double w0 = 2 * std::numbers::pi * 1681.9744509555319 / rate;
    const double alpha = std::sin(w0) / (2 * 0.7071752369554193);
    const double c = std::cos(w0), sq = 2 * std::sqrt(a) * alpha;
    stages.emplace_back(a * ((a + 1) + (a - 1) * c + sq), -2 * a * ((a - 1) + (a + 1) * c),
                        a * ((a + 1) + (a - 1) * c - sq), (a + 1) - (a - 1) * c + sq,
                        2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - sq);
  }
  {
    const double w0 = 2 * std::numbers::pi * 38.13547087613982 / rate;
    const double alpha = std::sin(w0) / (2 * 0.5003270373253953);
    const double c = std::cos(w0);
    stages.emplace_back((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  }
  return stages;
}

double Db(double power) {
  return 10 * std::log10(std::max(power, 1e-20));
}

double MeanOf(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// The gated, K-weighted level in dB of samples at full scale 32768; minus infinity for silence.
double Level(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  std::vector<Biquad> filter = KWeighting(rate);
  const std::size_t block = rate / 100;  // 10 ms
  std::vector<double> powers;
  double sum = 0;
  std::size_t inBlock = 0;
  for (const std::int16_t s : samples) {
    double v = s / 32768.0;
    for (Biquad& stage : filter) v = stage.Step(v);
    sum += v * v;
    if (++inBlock == block) {
      powers.push_back(sum / inBlock);
      sum = 0, inBlock = 0;
    }
  }
  if (inBlock) powers.push_back(sum / inBlock);

  std::vector<double> loud;
  for (const double p : powers)
    if (Db(p) > -70) loud.push_back(p);
  if (loud.empty()) return -INFINITY;
  const double gate = Db(MeanOf(loud)) - 10;
  std::vector<double> body;
  for (const double p : loud)
    if (Db(p) > gate) body.push_back(p);
  return -0.691 + Db(MeanOf(body));
}

std::vector<std::int16_t> Tone(double freq, double amplitude, std::uint32_t rate, double seconds) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * rate); ++i) {
    out.push_back(static_cast<std::int16_t>(
        std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * freq * i / rate))));
  }
  return out;
}

std::vector<std::int16_t> Then(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The measure itself, on tones at both rates the sounds use: a 1 kHz tone reads about its RMS
// (-9.0 dBFS at half scale); the weighting counts 4 kHz some 3.5 dB more and 100 Hz some 1.6 dB
// less; silence, and a tail 40 dB down, are left out.
TEST(SoundLevel, TheMeasureWeightsByPitchAndCountsOnlyTheAudiblePart) {
  for (const std::uint32_t rate : {22050u, 11025u}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    const auto mid = Tone(1000, 0.5, rate, 0.5);
    const double level = Level(mid, rate);
    EXPECT_NEAR(level, -9.03, 0.5);
    EXPECT_NEAR(Level(Tone(4000, 0.5, rate, 0.5), rate) - level, 3.5, 0.4);
    EXPECT_NEAR(Level(Tone(100, 0.5, rate, 0.5), rate) - level, -1.6, 0.4);
    EXPECT_NEAR(Level(Then(mid, std::vector<std::int16_t>(rate)), rate), level, 0.1);
    EXPECT_NEAR(Level(Then(mid, Tone(1000, 0.005, rate, 1.0)), rate), level, 0.1);
    EXPECT_NEAR(Level(Tone(1000, 0.05, rate, 0.5), rate) - level, -20, 0.1);
    EXPECT_EQ(Level(std::vector<std::int16_t>(rate), rate), -INFINITY);
  }
}

const char* const kSounds[] = {
    "IDR_WAVE1",  "IDR_WAVE2",  "IDR_WAVE3",     "IDR_WAVE4",     "IDR_WAVE5",    "IDR_WAVE6",
    "IDR_WAVE7",  "IDR_WAVE8",  "IDR_WAVE9",     "IDR_WAVE10",    "IDR_WAVE11",   "IDR_WAVE12",
    "IDR_WAVE13", "IDR_WAVE14", "IDR_WAVE_TCHA", "IDR_WAVE_GATO", "IDR_WAVE_CAO",
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(SoundLevel, EverySoundWithin2DbOfTheOthersAndNoneAtFullScale) {
  std::vector<double> levels;
  std::vector<int> peaks;
  for (const char* name : kSounds) {
    const auto file = media::LookupResource(name, media::ResourceType::Wave);
    ASSERT_TRUE(file) << name;
    const media::DecodedSound sound = media::DecodeWave(media::ReadWave(*file));
    levels.push_back(Level(sound.Samples, sound.SampleRate));
    int peak = 0;
    for (const std::int16_t v : sound.Samples) peak = std::max(peak, std::abs(int{v}));
    peaks.push_back(peak);
  }

  std::ostringstream table;
  table << std::fixed << std::setprecision(2);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    table << kSounds[i] << ": " << levels[i] << " dB, peak "
          << 20 * std::log10(std::max(1, peaks[i]) / 32768.0) << " dBFS\n";
  }
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::vector<double> others = levels;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_NEAR(levels[i], Median(others), 2.0) << kSounds[i];
    // 8-bit PCM decodes byte 255 to 32512 and byte 0 to -32768: a sound that reaches either
    // is clipped.
    EXPECT_LT(peaks[i], 32512) << kSounds[i];
  }
  if (HasFailure()) std::cout << "Every sound's level:\n" << table.str();
}

}  // namespace
