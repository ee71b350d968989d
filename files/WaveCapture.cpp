#include "files/WaveCapture.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include "protocol/Shared.h"

namespace vesko {

std::atomic<int> g_bNewWaveFile{0};

namespace {
constexpr const char* kCaptureStopped = "\n接收波形结束!\n";
constexpr const char* kReceivingWave = "正在接收波形：";
// Names taken under our hands before a capture gives up opening its recording.
constexpr int kNameTries = 100;
}  // namespace

std::string WaveFileName(std::time_t when, const std::function<bool(const std::string&)>& exists) {
  std::tm local{};
  localtime_r(&when, &local);
  char time[64];
  std::strftime(time, sizeof time, "%Y_%m_%d_%H_%M_%S", &local);
  const std::string stem = std::string(g_strLmsV1) + time;
  const int sequence = 1;
  char tail[32];
  std::snprintf(tail, sizeof tail, "_%03d.kpt", sequence);
  std::string name = stem + tail;
  for (int k = 1; exists(name); ++k) {
    std::snprintf(tail, sizeof tail, "_%03d_%03d.kpt", sequence, k);
    name = stem + tail;
  }
  return name;
}

WaveCapture::WaveCapture(Options options) : o_(std::move(options)) {
  if (!o_.saveWave) o_.saveWave = &g_bSaveWave;
  if (!o_.newWaveFile) o_.newWaveFile = &g_bNewWaveFile;
}

LogSink& WaveCapture::Log() const { return o_.log ? *o_.log : AppLog(); }

void WaveCapture::Start() {
  std::lock_guard lock(mutex_);
  o_.saveWave->store(1);
  o_.newWaveFile->store(1);
  written_ = 0;
}

bool WaveCapture::Stop() {
  std::lock_guard lock(mutex_);
  o_.saveWave->store(0);
  o_.newWaveFile->store(0);
  if (!m_pWaveFile) return false;
  if (!m_pWaveFile->CloseArchive() && !failed_) Log().Write(LogTarget::Main, "\n波形文件关闭失败：" + path_ + "\n");
  Log().Write(LogTarget::Main, kCaptureStopped);
  return true;
}

void WaveCapture::NewFile() {
  o_.newWaveFile->store(0);
  m_pWaveFile.reset();  // closes the last recording
  const std::string root = o_.dataDir ? o_.dataDir() : FileUtils::GetDataDir();
  // The user's own data folder, taken when the program's folder cannot be written, is
  // not there before the first recording: it is made here, the folders below it by the open.
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  m_pWaveFile = std::make_unique<FileUtils>(root);
  const std::string folder = std::string(g_strDataDir) + kRawWaveDir;
  const std::time_t when = o_.now ? o_.now() : std::time(nullptr);
  // The recording is made by this capture alone: a name that something has taken since
  // it was looked at (another instance of the program starting a capture in the same
  // second, a link left there) moves on to the next one, instead of being emptied or
  // followed.
  std::set<std::string> taken;
  std::string name;
  for (int tries = 0;; ++tries) {
    name = WaveFileName(when, [&](const std::string& n) {
      return taken.count(n) != 0 || m_pWaveFile->FileExists(folder + n, true);
    });
    failed_ = !m_pWaveFile->CreateArchiveForWrite(folder + name, true);
    if (!failed_ || errno != EEXIST || tries >= kNameTries) break;
    taken.insert(name);
  }
  path_ = m_pWaveFile->GetAppDir() + folder + name;
  written_ = 0;
  Log().Write(LogTarget::Main, kReceivingWave + name);
  if (failed_) Log().Write(LogTarget::Main, "\n波形文件打开失败，不记录波形：" + path_ + "\n");
}

void WaveCapture::SaveWaveformPacket(const uint8_t* frame, std::size_t len) {
  if (frame == nullptr || len == 0) return;
  if (len > kFrameBufSize) len = kFrameBufSize;
  std::lock_guard lock(mutex_);
  // Capture may have stopped since the dispatcher looked: then the frame is not taken.
  if (o_.saveWave->load() != 1) return;
  if (o_.newWaveFile->load() == 1) NewFile();
  if (!m_pWaveFile || failed_) return;
  if (!m_pWaveFile->WriteArchive(frame, len)) {
    failed_ = true;
    Log().Write(LogTarget::Main, "\n波形文件写入失败，之后的波形不再记录：" + path_ + "\n");
    return;
  }
  ++written_;
}

std::string WaveCapture::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

uint64_t WaveCapture::FramesWritten() const {
  std::lock_guard lock(mutex_);
  return written_;
}

WaveCapture& AppWaveCapture() {
  // Never destroyed: a receive thread may still dispatch while the process ends.
  static auto* capture = new WaveCapture;
  return *capture;
}

void InstallWaveCapture(FrameDispatcher& dispatcher) {
  // Scan frames go to the process's waveform capture while it is on.
  static std::once_flag installed;
  std::call_once(installed, [&dispatcher] {
    dispatcher.SetCaptureHook([](const uint8_t* f, std::size_t n) { AppWaveCapture().SaveWaveformPacket(f, n); });
  });
}

}  // namespace vesko
