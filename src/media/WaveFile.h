// Reader for RIFF/WAVE files of three chunks in order: "fmt ", "fact", "data".
#pragma once

#include <cstdint>
#include <span>

namespace media {

constexpr std::uint16_t kWaveFormatPcm = 0x0001;
constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x0055;

struct WaveFile {
  std::uint32_t FormatChunkSize = 0;
  std::uint16_t FormatTag = 0;
  std::uint16_t Channels = 0;
  std::uint32_t SampleRate = 0;
  std::uint32_t BytesPerSecond = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;
  std::span<const std::uint8_t> FormatExtra;  // the format chunk past its first 16 bytes
  std::uint32_t FactSamples = 0;
  std::span<const std::uint8_t> Data;         // the declared "data" bytes
  std::span<const std::uint8_t> DataWithPad;  // Data plus the pad byte of an odd-length chunk
};

// Throws MediaError naming what is wrong. The spans point into `file`.
WaveFile ReadWave(std::span<const std::uint8_t> file);

}  // namespace media
