// The SDL sound service on SDL's disk audio driver, which writes what the device plays, in real
// time: a new sound cuts off the one still playing, and the UI thread's sleep does not stop it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/SdlSoundService.h"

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
    sdlbackend::SdlSoundService service;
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
  const double seconds = static_cast<double>(samples.size()) / kRate;
  ASSERT_GT(seconds, 1.0);
  const double last = LastSound(samples);
  ASSERT_GT(last, 0) << "nothing was played";
  // Uncut, the first sound would sound on to the end of the recording; cut off, the short one
  // ends well before it.
  EXPECT_LT(last, seconds - 0.4) << "recording of " << seconds << " s";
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

}  // namespace
