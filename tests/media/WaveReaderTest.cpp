// The WAVE reader and the decoder reject damaged files with a message naming the fault.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "MediaTestFiles.h"
#include "media/MediaError.h"
#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"

namespace {

using media_test::AppendLe32;
using media_test::Bytes;
using media_test::PutLe16;
using media_test::PutLe32;

// Five 8-bit samples: the data chunk has odd length, so a pad byte ends the file.
// Offsets: "fmt " body at 20, "fact" count at 44, "data" size at 52, samples at 56, pad at 61.
Bytes SmallPcm() {
  // The file is 62 bytes long, so its RIFF length is 54.
  return media_test::MakeWave(media_test::PcmFormat(22050, false), 5, {1, 2, 3, 4, 5});
}

// Called after a resize so that the only fault left in the file is the one the case means to test.
void FixRiffLength(Bytes& f) {
  PutLe32(f, 4, static_cast<std::uint32_t>(f.size() - 8));
}

// Unlike MakeWave, the chunks can come in any order, so faults of chunk order can be built.
Bytes Chunks(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& [tag, body] : chunks) {
    f.insert(f.end(), tag.begin(), tag.end());
    AppendLe32(f, static_cast<std::uint32_t>(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    if (body.size() % 2) f.push_back(0);
  }
  FixRiffLength(f);
  return f;
}

// Make builds the bytes when the test runs. Message is a part the error text must contain.
struct BadWave {
  const char* Name;
  std::function<Bytes()> Make;
  const char* Message;
};
// Test names in failure reports instead of a dump of bytes.
void PrintTo(const BadWave& c, std::ostream* os) {
  *os << c.Name;
}

const BadWave kBadWaves[] = {
    {"TruncatedHeader",
     [] {
       auto f = SmallPcm();
       // Six bytes stop inside "RIFF" and its length field.
       f.resize(6);
       return f;
     },
     "file ends inside the RIFF header"},
    {"NotRiff",
     [] {
       auto f = SmallPcm();
       f[3] = 'X';
       return f;
     },
     "not a RIFF file"},
    {"RiffLengthShort",
     [] {
       auto f = SmallPcm();
       // 52 is less than the 54 a 62-byte file needs.
       PutLe32(f, 4, 52);
       return f;
     },
     "RIFF length 52 does not cover the 62-byte file"},
    {"NotWave",
     [] {
       auto f = SmallPcm();
       f[8] = 'A';
       return f;
     },
     "\"AAVE\" is not \"WAVE\""},
    {"FactBeforeFormat",
     [] {
       // After the 12-byte RIFF header the reader expects "fmt " first.
       return Chunks({{"fact", {5, 0, 0, 0}},
                      {"fmt ", media_test::PcmFormat(22050, false)},
                      {"data", {1, 2}}});
     },
     "expected chunk \"fmt \" at byte 12 but found \"fact\""},
    {"DataBeforeFact",
     [] {
       // "fact" is expected at 36, which is 12 + 8 + 16, just past the format chunk.
       return Chunks({{"fmt ", media_test::PcmFormat(22050, false)},
                      {"data", {1, 2}},
                      {"fact", {2, 0, 0, 0}}});
     },
     "expected chunk \"fact\" at byte 36 but found \"data\""},
    {"OddLengthWithoutPad",
     [] {
       auto f = SmallPcm();
       // Drops the pad and fixes the RIFF length, so only the missing pad is at fault.
       f.pop_back();
       FixRiffLength(f);
       return f;
     },
     "chunk \"data\" has odd length 5 but no pad byte"},
    {"PadNotZero",
     [] {
       auto f = SmallPcm();
       f[61] = 7;
       return f;
     },
     "pad byte after chunk \"data\" is 7, not zero"},
    {"ChunkPastEnd",
     [] {
       auto f = SmallPcm();
       // Six bytes follow the size field: the five samples and the pad.
       PutLe32(f, 52, 50);
       return f;
     },
     "chunk \"data\" declares 50 bytes but only 6 follow"},
    {"BytesAfterData",
     [] {
       auto f = SmallPcm();
       // Two zero bytes after the pad, with the RIFF length made to cover them.
       f.push_back(0);
       f.push_back(0);
       FixRiffLength(f);
       return f;
     },
     "2 bytes follow the data chunk"},
    {"FactCountWrong",
     [] {
       auto f = SmallPcm();
       PutLe32(f, 44, 6);
       return f;
     },
     "fact count 6 does not match the 5 samples"},
    {"FormatTooShort",
     [] {
       auto fmt = media_test::PcmFormat(22050, false);
       // 14 bytes, two short of the 16-byte basic format.
       fmt.resize(14);
       return Chunks({{"fmt ", fmt}, {"fact", {2, 0, 0, 0}}, {"data", {1, 2}}});
     },
     "format chunk of 14 bytes is too short"},
    {"UnsupportedTag",
     [] {
       auto f = SmallPcm();
       // The format tag is the first word of the format body, at 20; the 2 is the value the
       // expected message names.
       PutLe16(f, 20, 2);
       return f;
     },
     "unsupported format tag 0x0002"},
    {"SixteenBitPcm",
     [] {
       auto f = SmallPcm();
       // Bits per sample sit at 34, which is 20 + 14.
       PutLe16(f, 34, 16);
       return f;
     },
     "PCM with 16 bits per sample"},
    {"Stereo",
     [] {
       auto f = SmallPcm();
       PutLe16(f, 22, 2);
       return f;
     },
     "2 channels"},
    {"ByteRateWrong",
     [] {
       auto f = SmallPcm();
       // The byte rate sits at 28, which is 20 + 8; 11025 no longer equals rate times block align.
       PutLe32(f, 28, 11025);
       return f;
     },
     "11025 bytes per second do not fit 22050"},
    {"ExtraSizeNotZero",
     [] {
       auto fmt = media_test::PcmFormat(22050, true);
       // Byte 16 of the format body is the extra-size word; it claims 2 bytes while none follow.
       fmt[16] = 2;
       return media_test::MakeWave(fmt, 2, {1, 2});
     },
     "declares extra format bytes"},
    {"EmptyData", [] { return media_test::MakeWave(media_test::PcmFormat(22050, false), 0, {}); },
     "data chunk is empty"},
    {"MpegExtraSizeWrong",
     [] {
       const auto cao = *media::LookupResource("IDR_WAVE_CAO", media::ResourceType::Wave);
       Bytes f(cao.begin(), cao.end());
       // Byte 36, just past a 16-byte basic format at 20, holds the MPEG extra size.
       PutLe16(f, 36, 10);
       return f;
     },
     "MPEG Layer-3 extra size 10"},
};

class WaveReaderRejects : public testing::TestWithParam<BadWave> {};

TEST_P(WaveReaderRejects, NamingTheFault) {
  const Bytes file = GetParam().Make();
  try {
    media::ReadWave(file);
    FAIL() << "accepted";
  } catch (const media::MediaError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveReaderRejects, testing::ValuesIn(kBadWaves),
                         [](const auto& info) { return std::string(info.param.Name); });

// The bark with one change: the stream starts at byte 70 of the file.
Bytes Bark(const std::function<void(Bytes&)>& change) {
  // Copied into a vector so `change` can alter the bytes.
  const auto cao = *media::LookupResource("IDR_WAVE_CAO", media::ResourceType::Wave);
  Bytes f(cao.begin(), cao.end());
  change(f);
  return f;
}

// Each of these files passes ReadWave and fails only in DecodeWave.
const BadWave kUndecodable[] = {
    {"BrokenSyncInFrame3", [] { return Bark([](Bytes& f) { f[70 + 260] = 0; }); },
     "frame 3 at byte 260: no frame sync word"},
    {"LastFrameCut",
     [] {
       return Bark([](Bytes& f) {
         // The data size at 66 shrinks with the file, so the RIFF layout stays valid, but frame 15
         // needs 1820 + 156 = 1976 bytes.
         f.resize(f.size() - 2);
         PutLe32(f, 66, 1974);
         FixRiffLength(f);
       });
     },
     "frame 15 at byte 1820 of 156 bytes runs past the end of the 1974-byte stream"},
    {"RateDisagreesWithFrames", [] { return Bark([](Bytes& f) { PutLe32(f, 24, 22050); }); },
     "a frame at 11025 Hz in a 22050 Hz file"},
    {"FreeFormatFrame", [] { return Bark([](Bytes& f) { f[70 + 2] &= 0x0F; }); },
     "frame 1 at byte 0: free-format bitrate"},
};

class DecoderRejects : public testing::TestWithParam<BadWave> {};

TEST_P(DecoderRejects, NamingTheFault) {
  const Bytes file = GetParam().Make();
  const media::WaveFile wave = media::ReadWave(file);  // the RIFF layout itself is sound
  try {
    media::DecodeWave(wave);
    FAIL() << "decoded";
  } catch (const media::MediaError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoderRejects, testing::ValuesIn(kUndecodable),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
