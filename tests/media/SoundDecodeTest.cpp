// Every sound decodes through the program's own path to its expected length, and is not silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"

namespace {

struct ExpectedDecoding {
  const char* Name;
  std::uint32_t Rate;
  std::size_t Samples;
};
// Test names in failure reports instead of a dump of bytes.
void PrintTo(const ExpectedDecoding& c, std::ostream* os) {
  *os << c.Name;
}

// 8-bit PCM decodes to one sample per byte. The bark is 15 MPEG-2.5 Layer III frames of 576
// samples: libmpg123 gives all 8640 of them. The stream has no encoder-delay tag (no info frame),
// so nothing is trimmed, and the fact count of 8710 is a declaration the decoder does not use.
const ExpectedDecoding kDecoded[] = {
    {"IDR_WAVE1", 22050, 49844},       {"IDR_WAVE2", 22050, 24924},
    {"IDR_WAVE3", 22050, 19700},       {"IDR_WAVE4", 22050, 41563},
    {"IDR_WAVE5", 22050, 6971},        {"IDR_WAVE6", 22050, 1240},
    {"IDR_WAVE7", 22050, 7461},        {"IDR_WAVE8", 22050, 53060},
    {"IDR_WAVE9", 22050, 5114},        {"IDR_WAVE10", 22050, 7413},
    {"IDR_WAVE11", 22050, 3704},       {"IDR_WAVE12", 22050, 20570},
    {"IDR_WAVE13", 22050, 5143},       {"IDR_WAVE14", 22050, 12840},
    {"IDR_WAVE_TCHA", 22050, 32071},   {"IDR_WAVE_GATO", 11025, 17916},
    {"IDR_WAVE_CAO", 11025, 15 * 576},
};

class SoundDecode : public testing::TestWithParam<ExpectedDecoding> {};

TEST_P(SoundDecode, ToItsLengthAndAudible) {
  const ExpectedDecoding& s = GetParam();
  const auto file = media::LookupResource(s.Name, media::ResourceType::Wave);
  ASSERT_TRUE(file);
  const media::DecodedSound sound = media::DecodeWave(media::ReadWave(*file));
  EXPECT_EQ(sound.SampleRate, s.Rate);
  EXPECT_EQ(sound.Samples.size(), s.Samples);

  // Loud enough to hear: a peak above a quarter of full scale and an RMS level above -30 dBFS.
  double sum = 0;
  int peak = 0;
  for (const std::int16_t v : sound.Samples) {
    sum += static_cast<double>(v) * v;
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  const double rms = std::sqrt(sum / std::max<std::size_t>(1, sound.Samples.size()));
  EXPECT_GT(peak, 8192);
  EXPECT_GT(rms, 32768 * 0.0316) << "RMS " << rms;
}

INSTANTIATE_TEST_SUITE_P(EverySound, SoundDecode, testing::ValuesIn(kDecoded),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SoundDecode, PcmSamplesCentreOn128) {
  static const std::uint8_t data[] = {0, 128, 255, 129};
  media::WaveFile w;
  w.FormatTag = media::kWaveFormatPcm;
  w.Channels = 1;
  w.SampleRate = 22050;
  w.BitsPerSample = 8;
  w.BlockAlign = 1;
  w.Data = data;
  w.DataWithPad = data;
  const auto sound = media::DecodeWave(w);
  EXPECT_EQ(sound.Samples, (std::vector<std::int16_t>{-32768, 0, 32512, 256}));
}

}  // namespace
