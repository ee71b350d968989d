#include "dialogs/update/UpdatePass.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Worker.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"

namespace vesko {

GuardedText g_strUpdateFilePath{""};

namespace {

enum class ReadResult { Ok, OpenFailed, TooLarge };

// Reads the whole file, refusing one over kUpdateFileMax bytes. A read error before the
// end counts as a file that cannot be read, and so does anything but a plain file: a
// named pipe or a device would hold the pass in its open or its reads for good.
ReadResult ReadImage(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return ReadResult::OpenFailed;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return ReadResult::OpenFailed;
  uint8_t piece[4096];
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, f.get());
    if (out.size() + n > kUpdateFileMax) return ReadResult::TooLarge;
    out.insert(out.end(), piece, piece + n);
    if (n < sizeof piece) break;
  }
  return std::ferror(f.get()) ? ReadResult::OpenFailed : ReadResult::Ok;
}

}  // namespace

UpdatePassEnd RunUpdatePass(UpdatePassView& view, UpdateExchange& exchange, std::stop_token stop) {
  // The scan display drops what is pending.
  g_bResetDisplay = 1;
  g_FrameRing.Reset();
  view.SetBusy(true);
  struct Finish {  // every way out switches the taps off and enables the buttons again
    UpdatePassView& view;
    UpdateExchange& exchange;
    ~Finish() {
      exchange.TapsOff();
      view.SetBusy(false);
    }
  } finish{view, exchange};
  // Ended by the dialog's closing or the program's exit: one line in the main log. The
  // exchange has cancelled with the sensor already, unless the transfer was complete.
  auto stopped = [&view](bool transferred) {
    view.Log(transferred ? kUpdVerdictNotAwaitedText : kUpdCancelledText);
    return UpdatePassEnd::Stopped;
  };

  std::string path = g_strUpdateFilePath.Get();
  if (view.ChooseNewFile() || path.empty()) {
    const std::string chosen = view.AskFile();
    if (stop.stop_requested()) return stopped(false);
    if (chosen.empty()) return UpdatePassEnd::Cancelled;
    path = chosen;
    g_strUpdateFilePath.Set(path);
    view.ShowPath(path);
  }
  const std::string name(UpdateFileName(path));
  if (!UpdateNameAccepted(name)) {
    g_bResetDisplay = 0;
    view.Message(kUpdBadNameText);
    return UpdatePassEnd::BadName;
  }
  std::vector<uint8_t> image;
  switch (ReadImage(path, image)) {
    case ReadResult::OpenFailed:
      view.Message(kUpdOpenFailedText);
      return UpdatePassEnd::OpenFailed;
    case ReadResult::TooLarge:
      view.Message(kUpdTooLargeText);
      return UpdatePassEnd::TooLarge;
    case ReadResult::Ok:
      break;
  }
  const auto target = UpdateTargetFor(name, image.size());
  if (!target) {
    view.Message(kUpdNoTargetText);
    return UpdatePassEnd::NoTarget;
  }
  exchange.SetTarget(*target);
  const UpdatePlan plan = PlanUpdate(image.size());
  view.SetProgressRange(plan.count);

  const int entered = exchange.SendUpdateCommand(0, stop);
  if (entered == kXmStopped) return stopped(false);
  if (entered != 0) {
    view.Message(kUpdEnterFailedText);
    return UpdatePassEnd::EnterFailed;
  }
  const int announced = exchange.SendUpdateCommand(plan.count, stop);
  if (announced == kXmStopped) return stopped(false);
  if (announced != 0) {
    view.Message(kUpdCountFailedText);
    return UpdatePassEnd::CountFailed;
  }
  // The sensor sends no start character: its acknowledgement is the signal, after a pause.
  if (!SleepFor(stop, exchange.GetOptions().startPause)) {
    exchange.SendCancel();
    return stopped(false);
  }

  const int sent = exchange.XmodemSendFile(image.data(), image.size(), [&view](int done) { view.SetProgress(done); },
                                           stop);
  UpdatePassEnd end;
  if (sent >= 0) {
    view.SetStatus(kUpdWaitingText);
    switch (exchange.AwaitVerdict(stop)) {
      case UpdateExchange::Verdict::Written:
        view.SetStatus(kUpdWrittenText);
        end = UpdatePassEnd::Written;
        break;
      case UpdateExchange::Verdict::NotWritten:
        view.SetStatus(kUpdNotWrittenText);
        end = UpdatePassEnd::NotWritten;
        break;
      case UpdateExchange::Verdict::TimedOut:
        view.SetStatus(kUpdTimedOutText);
        end = UpdatePassEnd::TimedOut;
        break;
      case UpdateExchange::Verdict::Stopped:
        end = stopped(true);
        break;
    }
  } else if (sent == kXmStopped) {
    end = stopped(false);
  } else {
    exchange.TapsOff();
    view.Message(TransferFailureText(sent));
    end = UpdatePassEnd::TransferFailed;
  }
  g_bResetDisplay = 0;
  return end;
}

void FirmwareUpdateThread(std::stop_token stop, ManualResetEvent& start, UpdatePassView& view,
                          UpdateExchange& exchange) {
  while (start.Wait(stop)) {
    start.Reset();
    RunUpdatePass(view, exchange, stop);
  }
  exchange.TapsOff();
}

}  // namespace vesko
