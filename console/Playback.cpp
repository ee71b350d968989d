#include "console/Playback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "files/FileUtils.h"
#include "files/WaveCapture.h"
#include "link/LinkState.h"
#include "protocol/ReplyContext.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"

namespace vesko {

std::atomic<int> g_nPlayIndex{-1};
std::atomic<int> g_nPlayCount{0};
std::atomic<int> g_bAutoPlay{0};

namespace {
constexpr uint32_t kHeadWord = 0xAA8888AA;
constexpr uint32_t kTailWord = 0x88AAAA88;
}  // namespace

// ---- the scanner ----

void PlaybackScanner::Restart() {
  pos_ = 0;
  expected_ = 0;
  shift_ = 0;
}

void PlaybackScanner::Reset() { Restart(); }

std::size_t PlaybackScanner::Feed(uint8_t byte, uint8_t* out) {
  shift_ = (shift_ << 8) | byte;
  if (pos_ == 0) {
    if (shift_ == kHeadWord) {
      std::memcpy(buf_.data(), kHead88, 4);
      pos_ = 4;
      expected_ = 0;
    }
    return 0;
  }
  buf_[pos_++] = byte;
  if (pos_ == 10) {
    expected_ = ReadBe32(buf_.data() + 6);
    // No frame is that long: what follows is looked at for the next head rather than
    // taken as the body of a frame that can never end (and the frames in it lost).
    if (expected_ > kFrameBufSize) Restart();
    return 0;
  }
  if (pos_ < 10) return 0;
  // A frame that fills the buffer exactly is finished before the size limit applies.
  if (shift_ == kTailWord && pos_ == expected_) {
    uint32_t len = 0;
    const bool ok = CheckFrame(buf_.data(), uint32_t(pos_), out, &len) == 0;
    Restart();
    return ok ? len : 0;
  }
  // No tail where the length says the frame ends: it is dropped here, so that the next
  // byte, which may begin the next frame, is looked at as a head.
  if (pos_ >= expected_ || pos_ >= kFrameBufSize) Restart();
  return 0;
}

std::size_t PlaybackScanner::ScanPlaybackBytes(const uint8_t* bytes, std::size_t count, uint8_t* out) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (std::size_t n = Feed(bytes[i], out)) found = n;
  return found;
}

// ---- the player ----

RecordPlayer::RecordPlayer(Deps deps) : d_(deps), frame_(std::make_unique<std::array<uint8_t, kFrameBufSize>>()) {
  if (!d_.ring) d_.ring = &g_FrameRing;
  if (!d_.linkState) d_.linkState = &g_nLinkState;
  if (!d_.resetDisplay) d_.resetDisplay = &g_bResetDisplay;
}

RecordPlayer::~RecordPlayer() { Close(); }

void RecordPlayer::Log(std::string text) { (d_.log ? *d_.log : AppLog()).Write(LogTarget::Main, std::move(text)); }

bool RecordPlayer::Open(const std::string& path) {
  Close();
  playFileName_ = path;
  // A device or a pipe is no recording: reading one may never end, and opening a pipe
  // waits for a writer, both on the window's thread.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 &&
      (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    Log("打开文件失败：" + path + "\n");
    return false;
  }
  // Read-only: playback never writes, and read-only recordings play too.
  fp_ = std::fopen(path.c_str(), "rb");
  if (!fp_) Log("打开文件失败：" + path + "\n");
  return fp_ != nullptr;
}

void RecordPlayer::Close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  readPos_ = 0;
  scanner_.Reset();  // a frame cut off at the end of one file is not finished by the next
  frames_.clear();
  shown_ = -1;
}

bool RecordPlayer::Queue(std::size_t index) {
  const FramePos& f = frames_[index];
  const ssize_t n = ::pread(::fileno(fp_), frame_->data(), f.len, off_t(f.offset));
  if (n != ssize_t(f.len)) {
    Log("读取文件失败：" + playFileName_ + "\n");
    return false;
  }
  // A link brought up and closed since the files were chosen asked for a display reset,
  // to drop what the link left in the ring (unless a scan-data request asked to keep
  // it). It is done here, as the scan thread does it, before this frame goes in: left
  // to the scan thread, it would throw this frame away with the rest.
  if (d_.linkState->load() != kLinkUp) DoDisplayReset(*d_.resetDisplay, *d_.ring);
  // Played frames are own frames, whatever the slot held before.
  d_.ring->Push(frame_->data(), f.len, FrameKind::Own);
  shown_ = int(index);
  return true;
}

void RecordPlayer::OnBtnSelectPlayFiles(const std::string& filter, const std::string& folder) {
  if (d_.linkState->load() == kLinkUp) {
    Log("请先关闭网络或者串口，防止互相干扰\n");
    return;
  }
  const int autoPlay = g_bAutoPlay.exchange(0);
  g_nPlayIndex.store(-1);
  std::string from = folder;
  if (from.empty()) {
    const std::string recordings = FileUtils::GetDataDir() + g_strDataDir + kRawWaveDir;
    if (FileUtils::DirExists(recordings)) from = recordings;
  }
  FileUtils::SelectFiles(files_, filter.c_str(), "", from);
  if (files_.empty()) {
    // Cancelled: nothing is chosen any more, and the buttons say so.
    g_nPlayCount.store(0);
    Close();
  } else {
    g_nPlayIndex.store(0);
    g_nPlayCount.store(int(files_.size()));
    Log(Format("选择待发送的文件,共有%d个文件\n", int(files_.size())));
    const std::string& first = files_.front();
    Open(first);
    g_nPlayIndex.store(1);
    Log("当前操作的第一个文件：" + first + "\n");
    resetPending_ = false;
    if (first.find(g_strDuderV1) != std::string::npos) {
      Log("数据来自监控板直连\n");
    } else if (first.find(g_strDuderV2) != std::string::npos) {
      Log("数据来自FPGA底层\n");
      resetPending_ = true;
    } else if (first.find(kLaneMark) != std::string::npos) {
      Log("数据来自3G\n");
      resetPending_ = true;
    }
    // The link is down: what the ring still holds is from it, and the display reset
    // the link's close asked for must not take the first played frame instead.
    d_.ring->Reset();
    d_.resetDisplay->store(0);
  }
  g_bAutoPlay.store(autoPlay);
}

bool RecordPlayer::OpenChosen(int index) {
  if (index < 0 || index >= g_nPlayCount.load() || index >= int(files_.size())) return false;
  const std::string path = files_[std::size_t(index)];
  Open(path);
  g_nPlayIndex.store(index + 1);
  Log("当前操作文件：" + path + "\n");
  return true;
}

void RecordPlayer::OnButtonNextFile() {
  if (g_nPlayCount.load() == 0) {
    Log("尚未选择文件\n");
    return;
  }
  if (OpenChosen(g_nPlayIndex.load())) return;
  Log("当前为最后一个文件\n");
  g_nPlayCount.store(0);
  g_nPlayIndex.store(0);
}

void RecordPlayer::OnButtonPrevFile() {
  if (g_nPlayCount.load() == 0) {
    Log("尚未选择文件\n");
    return;
  }
  // The open file is the one before the index; the one before it is two back.
  if (const int index = g_nPlayIndex.load(); index > 1 && OpenChosen(index - 2)) return;
  Log("当前已经是第一个文件\n");
  g_nPlayCount.store(0);
  g_nPlayIndex.store(0);
}

void RecordPlayer::OnButtonNextPacket() {
  if (g_nPlayCount.load() <= 0) {
    Log("尚未选择目标文件\n");
    return;
  }
  if (!fp_) return;
  if (resetPending_) {
    d_.ring->Reset();
    resetPending_ = false;
  }
  // A frame stepped back over is shown again from its place in the file.
  if (shown_ + 1 < int(frames_.size())) {
    Queue(std::size_t(shown_ + 1));
    return;
  }
  for (int c; (c = std::fgetc(fp_)) != EOF;) {
    ++readPos_;
    if (const std::size_t len = scanner_.Feed(uint8_t(c), frame_->data())) {
      frames_.push_back(FramePos{readPos_ - len, uint32_t(len)});
      Queue(frames_.size() - 1);
      return;
    }
  }
  // A read that failed left the rest of the file unread: that is no end of it.
  const bool failed = std::ferror(fp_) != 0;
  Close();
  g_nPlayIndex.store(0);  // the next "文件↓" opens the first file again
  Log(failed ? "读取文件失败：" + playFileName_ + "\n" : std::string("当前文件已经读取完毕\n"));
}

void RecordPlayer::OnButtonPrevPacket() {
  if (g_nPlayCount.load() <= 0) {
    Log("尚未选择目标文件\n");
    return;
  }
  if (!fp_) return;
  if (shown_ <= 0) {
    Log("当前已经是第一包数据了！！\n\n");
    return;
  }
  Queue(std::size_t(shown_ - 1));
}

}  // namespace vesko
