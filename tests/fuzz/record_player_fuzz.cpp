// The recorded-file player over a file of any content, stepped with its buttons in any
// order: each frame it shows is the own frame a scanner finds at that place of the
// whole file, read again from the file when stepped back to, and the steps go one frame
// at a time; past the last frame the file closes, and "文件↓" opens it again from its
// start. Byte 0 gives the number of presses, one byte each after it (0 "单包↓", 1
// "单包↑", 2 "文件↓", 3 "文件↑", by the low two bits); the rest is the file.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/Playback.h"
#include "link/LinkState.h"
#include "platform/FileDialogs.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Dialogs : vesko::NullFileDialogs {
  std::string path;
  std::vector<std::string> OpenFiles(const vesko::FileRequest&) override { return {path}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  if (size < 1) return 0;
  const std::size_t presses = std::min<std::size_t>(data[0], size - 1);
  const uint8_t* press = data + 1;
  const Bytes file(data + 1 + presses, data + size);
  static fuzz::UnlinkedFile recording;
  recording.Write(file.data(), file.size());

  // Every frame of the file, in order.
  std::vector<Bytes> frames;
  {
    PlaybackScanner scanner;
    static uint8_t out[kFrameBufSize];
    for (uint8_t b : file)
      if (const std::size_t n = scanner.Feed(b, out)) frames.emplace_back(out, out + n);
  }

  static Dialogs dialogs;
  dialogs.path = recording.Path();
  SetAppFileDialogs(&dialogs);
  FrameRing ring;
  NullLogSink log;
  std::atomic<int> linkState{kLinkDown}, resetDisplay{0};
  RecordPlayer player(RecordPlayer::Deps{&ring, &log, &linkState, &resetDisplay});
  g_nPlayCount = 0;
  g_nPlayIndex = -1;
  player.OnBtnSelectPlayFiles("All Files(*.*)|*.*||", "/");

  // What the player should do: the chosen file open, no frame shown.
  bool chosen = true, open = true;
  int index = 1, shown = -1;
  static uint8_t slot[kFrameBufSize];
  for (std::size_t i = 0; i < presses; ++i) {
    int expected = -1;  // the frame to be shown, -1 none
    switch (press[i] & 3) {
      case 0:
        player.OnButtonNextPacket();
        if (!chosen || !open) break;
        if (shown + 1 < int(frames.size())) {
          expected = ++shown;
        } else {
          open = false;
          index = 0;
        }
        break;
      case 1:
        player.OnButtonPrevPacket();
        if (chosen && open && shown > 0) expected = --shown;
        break;
      case 2:
        player.OnButtonNextFile();
        if (!chosen) break;
        if (index == 0) {
          open = true;
          shown = -1;
          index = 1;
        } else {
          chosen = false;
          index = 0;
        }
        break;
      default:
        player.OnButtonPrevFile();
        if (chosen) {
          chosen = false;
          index = 0;
        }
        break;
    }
    std::size_t len = 0;
    FrameKind kind;
    const bool got = ring.Pop(slot, &len, &kind);
    if (got != (expected >= 0)) std::abort();
    if (got && (kind != FrameKind::Own || Bytes(slot, slot + len) != frames[std::size_t(expected)])) std::abort();
    if (ring.Pop(slot, &len, &kind)) std::abort();
    if (player.FileOpen() != open || (open && player.Shown() != shown)) std::abort();
  }
  SetAppFileDialogs(nullptr);
  return 0;
}
