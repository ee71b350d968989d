// Playback of recorded files into the frame ring: the operator chooses files, steps
// from file to file and from frame to frame; each frame shown goes into the frame ring,
// where the scan thread decodes it as if it had come from the sensor.
//
// The ring stays a queue. The player keeps the file position and length of every frame
// it has found in the open file, so stepping back and forth re-reads the frame to show
// from the file and queues it again; no ring indexes are moved. Files are opened
// read-only. Only own frames of the family AA 88 88 AA are played; anything else in a
// file (junk, family-77 frames, SICK telegrams) is skipped.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/LogSink.h"
#include "protocol/FrameCodec.h"
#include "protocol/Rings.h"

namespace vesko {

// Playback state the window reads and its start-up resets.
extern std::atomic<int> g_nPlayIndex;  // index of the next file to open; -1 while choosing
extern std::atomic<int> g_nPlayCount;  // files chosen; 0 = none
extern std::atomic<int> g_bAutoPlay;   // automatic playback chosen

// Name marks of recordings made elsewhere.
inline constexpr const char* g_strDuderV1 = "DUDER_V1_";  // by the monitor board
inline constexpr const char* g_strDuderV2 = "DUDER_V2_";  // by the FPGA
inline constexpr const char* g_strDuderError = "DUDER_ERROR_";
inline constexpr const char* kLaneMark = "车道号";         // by the 3G module

// Finds own frames (AA 88 88 AA ... 88 AA AA 88, with their length field) in bytes fed
// one at a time; its state carries over between calls. A frame that fails the check,
// has no tail where its length says it ends or runs past kFrameBufSize is dropped and
// the search starts over with the next byte; one whose length field says more than
// kFrameBufSize is dropped at that field.
class PlaybackScanner {
 public:
  // The length of a checked frame that this byte completed (copied to out, which has
  // room for kFrameBufSize bytes), else 0.
  std::size_t Feed(uint8_t byte, uint8_t* out);
  // Feeds every byte; the length of the last frame they completed, else 0.
  std::size_t ScanPlaybackBytes(const uint8_t* bytes, std::size_t count, uint8_t* out);
  void Reset();

 private:
  void Restart();
  std::array<uint8_t, kFrameBufSize> buf_{};
  std::size_t pos_ = 0;
  uint32_t shift_ = 0;
  uint32_t expected_ = 0;
};

class RecordPlayer {
 public:
  struct Deps {
    FrameRing* ring = nullptr;               // null: g_FrameRing
    LogSink* log = nullptr;                  // null: AppLog() (the main log)
    std::atomic<int>* linkState = nullptr;   // null: g_nLinkState
    std::atomic<int>* resetDisplay = nullptr;  // null: g_bResetDisplay
  };
  RecordPlayer() : RecordPlayer(Deps{}) {}
  explicit RecordPlayer(Deps deps);
  ~RecordPlayer();
  RecordPlayer(const RecordPlayer&) = delete;
  RecordPlayer& operator=(const RecordPlayer&) = delete;

  // "选择目标文件": the files through the file dialog with the filter, opening in the
  // folder (the recordings' folder when empty and present); refused while a link is up.
  void OnBtnSelectPlayFiles(const std::string& filter, const std::string& folder = {});
  void OnButtonNextFile();    // "文件↓"
  void OnButtonPrevFile();    // "文件↑"
  void OnButtonNextPacket();  // "单包↓"
  void OnButtonPrevPacket();  // "单包↑"

  const std::vector<std::string>& Files() const { return files_; }
  std::string PlayFileName() const { return playFileName_; }
  bool FileOpen() const { return fp_ != nullptr; }
  // Frames found so far in the open file, and the index of the one shown last (-1: none).
  std::size_t FramesFound() const { return frames_.size(); }
  int Shown() const { return shown_; }

 private:
  struct FramePos {
    uint64_t offset;
    uint32_t len;
  };
  void Log(std::string text);
  bool Open(const std::string& path);
  // Opens the chosen file at the index and logs it; false when there is none there.
  bool OpenChosen(int index);
  void Close();
  bool Queue(std::size_t index);

  Deps d_;
  std::vector<std::string> files_;  // the chosen paths in the dialog's order
  std::string playFileName_;
  std::FILE* fp_ = nullptr;
  uint64_t readPos_ = 0;  // file offset of the next byte the scanner reads
  PlaybackScanner scanner_;
  std::vector<FramePos> frames_;
  int shown_ = -1;
  bool resetPending_ = false;
  std::unique_ptr<std::array<uint8_t, kFrameBufSize>> frame_;
};

}  // namespace vesko
