// The SDL sound service on SDL's disk audio driver, which writes what the device plays, in real
// time: a new sound cuts off the one still playing, and the UI thread's sleep does not stop it.
// And the playhead both of the service's outputs share, on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"
#include "platform/sound/SdlSoundService.h"
#include "platform/sound/SoundConversion.h"
#include "platform/sound/SoundPlayhead.h"

namespace {

constexpr int kRate = 48000;  // the service asks for 48 kHz signed 16-bit mono

// A recording file of this process's own (two runs at once must not share one), removed once read.
std::string RecordingPath(const char* name) {
  return ::testing::TempDir() + "kelpo_" + name + "." + std::to_string(getpid()) + ".raw";
}

std::vector<std::int16_t> Record(const std::string& path, void (*script)(sound::SoundService&)) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  {
    soundoutput::SdlSoundService service;
    script(service);
  }
  std::vector<char> bytes;
  {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::remove(path.c_str());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Seconds from the start of the recording to its last sample louder than near-silence.
double LastSound(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = samples.size(); i-- > 0;)
    if (std::abs(samples[i]) > 64) return static_cast<double>(i) / kRate;
  return -1;
}

// A program sound as the device plays it.
std::vector<std::int16_t> DeviceSamples(const char* name) {
  const auto file = media::LookupResource(name, media::ResourceType::Wave);
  if (!file) throw std::runtime_error(std::string(name) + " is not in the program");
  const auto bytes =
      soundoutput::ConvertSound(media::DecodeWave(media::ReadWave(*file)), AUDIO_S16SYS, 1, kRate);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Where `part` stands in `samples`, from its first loud sample on (what is quiet before that
// cannot tell where it starts); samples.size() when it is not there whole.
std::size_t Find(const std::vector<std::int16_t>& samples, const std::vector<std::int16_t>& part) {
  std::size_t lead = 0;
  while (lead < part.size() && std::abs(part[lead]) <= 64) ++lead;
  for (std::size_t at = lead; at + part.size() - lead <= samples.size(); ++at) {
    if (std::equal(part.begin() + lead, part.end(), samples.begin() + at)) return at - lead;
  }
  return samples.size();
}

TEST(SdlSoundServiceTest, ANewSoundCutsOffTheOneStillPlaying) {
  const std::string path = RecordingPath("cut_off");
  const auto samples = Record(path, [](sound::SoundService& s) {
    // The device open (on a loaded machine that may take a while), and some silence recorded:
    // both sounds land in the recording.
    s.WaitUntilReady(std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.Play("IDR_WAVE1");  // 2.26 s long
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.Play("IDR_WAVE6");  // 0.056 s long
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  });
  const auto first = DeviceSamples("IDR_WAVE1");
  const auto second = DeviceSamples("IDR_WAVE6");
  // The short sound plays whole, and nothing after it: the long one does not come back.
  const std::size_t at = Find(samples, second);
  ASSERT_LT(at, samples.size()) << "the second sound is not in the recording whole";
  EXPECT_LT(LastSound(samples), static_cast<double>(at + second.size()) / kRate);
  // Before it, the long one from its start, cut off where the short one begins.
  const std::vector<std::int16_t> opening(first.begin(), first.begin() + kRate / 10);
  const std::size_t started = Find(samples, opening);
  ASSERT_LT(started, at) << "the first sound did not start before the second";
  EXPECT_LT(at - started, first.size()) << "the first sound played to its end";
  EXPECT_TRUE(std::equal(samples.begin() + started, samples.begin() + at, first.begin()))
      << "the first sound was not played as it is up to the cut";
}

TEST(SdlSoundServiceTest, ASoundPlaysOnWhileTheCallerSleeps) {
  const std::string path = RecordingPath("sleep");
  const auto samples = Record(path, [](sound::SoundService& s) {
    s.WaitUntilReady(std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.Play("IDR_WAVE_TCHA");  // 1.454 s long
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  });
  const double last = LastSound(samples);
  // The farewell's voice ends about 0.9 s in: it is heard well past the first half second.
  EXPECT_GT(last, 0.3 + 0.6);
}

// Each step: the sound a Play names (0 for a name with no sound, -1 for no Play), whether the
// playhead then says what plays changed, and the next bytes it fills.
TEST(SoundPlayheadTest, EachRequestStartsItsSoundFromTheFirstByteOrCutsOffTheLast) {
  std::array<soundoutput::PreparedSound, 2> sounds;
  sounds[0].Bytes = {1, 2, 3, 4};
  sounds[0].Ready = true;
  sounds[1].Bytes = {7, 8};  // not prepared until the step that says so
  std::atomic<std::uint32_t> request{0};
  soundoutput::SoundPlayhead playhead(sounds.data(), sounds.size(), request);
  std::uint32_t serial = 0;
  struct Step {
    int sound;
    bool prepareSecond;
    bool changed;
    std::vector<std::uint8_t> bytes;
  };
  const Step steps[] = {
      {1, false, true, {1, 2}},
      {-1, false, false, {3, 4, 0}},  // plays to its end, then silence
      {1, false, true, {1}},          // the same sound again starts afresh
      {2, false, true, {0, 0}},       // not prepared: the one playing is cut off now
      {-1, false, false, {0}},        // still waiting
      {-1, true, true, {7, 8, 0}},    // prepared: it starts from its first byte
      {1, false, true, {1}},
      {0, false, true, {0, 0}},  // a name with no sound stops the sound
      {-1, false, false, {0}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.sound >= 0) request = (++serial << 8) | static_cast<std::uint32_t>(step.sound);
    if (step.prepareSecond) sounds[1].Ready = true;
    EXPECT_EQ(playhead.TakeRequest(), step.changed) << "step " << i;
    std::vector<std::uint8_t> out(step.bytes.size(), 0xEE);
    playhead.Fill(out.data(), out.size(), 0);
    EXPECT_EQ(out, step.bytes) << "step " << i;
  }
  // An output opened again resumes nothing asked for before.
  request = (++serial << 8) | 1u;
  playhead.Reset();
  EXPECT_FALSE(playhead.TakeRequest());
  std::uint8_t out = 0xEE;
  playhead.Fill(&out, 1, 0);
  EXPECT_EQ(out, 0);
}

}  // namespace
