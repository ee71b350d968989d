// The data-port stream recorded to files and read back, among names already taken: the
// recording's own cut of the stream hands on whole frames of the stream, and the
// dispatcher passes its own scan frames to the capture; each recording gets a name
// nothing had (a file, a folder, a link, a link to nowhere), holds exactly the scan
// frames written to it and plays back as those frames; what was there before is left
// as it was.
// Bytes 0-1 give what has each of the first eight names (two bits each: nothing, a
// file, a folder, a link); the rest is the stream, cut into reads of any size by
// FuzzChunks; before a read whose length is a multiple of 7 the capture is stopped and
// started again (a new recording for the frames that follow).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/Playback.h"
#include "files/WaveCapture.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/StreamCapture.h"
#include "tests/fuzz/FuzzChunks.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a name had before the capture: its kind and content.
struct Before {
  fs::file_type type;
  Bytes content;  // of a file, or of the file a link points at
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  if (size < 2) return 0;
  const fuzz::TemporaryFolder root;
  const fs::path folder = root.Path() / "data" / "原始";
  fs::create_directories(folder);
  const std::time_t when = 1'700'000'000;
  std::vector<std::string> names;
  names.push_back(WaveFileName(when, [](const std::string&) { return false; }));
  for (int k = 1; k < 8; ++k) {
    int asked = 0;
    names.push_back(WaveFileName(when, [&](const std::string&) { return asked++ < k; }));
  }
  const fs::path outside = root.Path() / "outside.kpt";
  std::ofstream(outside, std::ios::binary) << "not a recording";
  const uint16_t kinds = uint16_t(data[0] << 8 | data[1]);
  std::map<std::string, Before> before;
  for (int k = 0; k < 8; ++k) {
    const fs::path p = folder / names[k];
    switch ((kinds >> (2 * k)) & 3) {
      case 1: std::ofstream(p, std::ios::binary) << "taken " << k; break;
      case 2: fs::create_directory(p); break;
      case 3:
        // Even ones at the file outside, odd ones at nothing.
        fs::create_symlink(k % 2 == 0 ? outside : root.Path() / "nowhere", p);
        break;
      default: continue;
    }
    before[names[k]] = Before{fs::symlink_status(p).type(), fs::is_regular_file(p) ? ReadAll(p) : Bytes{}};
  }

  std::atomic<int> saveWave{0}, newWaveFile{0};
  NullLogSink log;
  WaveCapture::Options options;
  options.dataDir = [&] { return root.Path().string() + "/"; };
  options.now = [&] { return when; };
  options.log = &log;
  options.saveWave = &saveWave;
  options.newWaveFile = &newWaveFile;
  WaveCapture capture(options);

  const fuzz::Chunks chunks = fuzz::Split(data, size);
  const Bytes stream(chunks.data, chunks.data + chunks.size);
  std::map<std::string, Bytes> expected;  // recording path: the frames written to it
  // The recording's route: the dispatcher keeps the scan frames for the capture.
  DispatchTargets targets = GlobalDispatchTargets();
  targets.saveWave = &saveWave;
  FrameDispatcher dispatcher(targets);
  dispatcher.SetCaptureHook([&](const uint8_t* f, std::size_t n) { capture.SaveWaveformPacket(f, n); });
  StreamCapture cut(
      [&](const uint8_t* f, std::size_t n, FrameKind k) {
        // Own frames and SICK binary telegrams as they came; text telegrams are converted.
        uint8_t check[kFrameBufSize];
        uint32_t len = 0;
        if (k == FrameKind::Own && (CheckFrame(f, uint32_t(n), check, &len) != 0 || len != n)) std::abort();
        if (k != FrameKind::SickText && std::search(stream.begin(), stream.end(), f, f + n) == stream.end())
          std::abort();
        const uint64_t written = capture.FramesWritten();
        const bool scan = k == FrameKind::Own && f[4] == 0xD5 && (f[5] == 1 || f[5] == 3);
        dispatcher.RecordScanFrame(f, n, k);
        if (capture.FramesWritten() != written + (scan ? 1 : 0)) std::abort();
        if (scan) expected[capture.Path()].insert(expected[capture.Path()].end(), f, f + n);
      },
      &saveWave);
  capture.Start();
  fuzz::ForEachChunk(chunks, [&](const uint8_t* p, std::size_t n) {
    if (n % 7 == 0) {
      capture.Stop();
      capture.Start();
    }
    const Bytes read(p, p + n);
    cut.Chunk(read.data(), read.size());
  });
  capture.Stop();

  for (const auto& [path, bytes] : expected) {
    const std::string name = fs::path(path).filename().string();
    if (before.count(name) || fs::path(path).parent_path() != folder) std::abort();
    if (fs::symlink_status(path).type() != fs::file_type::regular || ReadAll(path) != bytes) std::abort();
    // Played back: the same frames.
    PlaybackScanner scanner;
    static uint8_t out[kFrameBufSize];
    Bytes played;
    for (uint8_t b : bytes)
      if (const std::size_t n = scanner.Feed(b, out)) played.insert(played.end(), out, out + n);
    if (played != bytes) std::abort();
  }
  for (const auto& [name, was] : before) {
    const fs::path p = folder / name;
    if (fs::symlink_status(p).type() != was.type) std::abort();
    if (fs::is_regular_file(p) && ReadAll(p) != was.content) std::abort();
  }
  if (ReadAll(outside) != Bytes{'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'c', 'o', 'r', 'd', 'i', 'n', 'g'}) std::abort();
  if (fs::exists(root.Path() / "nowhere")) std::abort();
  return 0;
}
