#include "platform/ui/UiLog.h"

#include "platform/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gui.h"
#include "protocol/ReplyContext.h"

namespace vesko {

UiLogSink::UiLogSink() : state_(std::make_shared<State>()) {}

void UiLogSink::Write(LogTarget target, std::string text) {
  switch (target) {
    case LogTarget::Main:
      return WriteTo(kMainDlg, kMainLogPane, std::move(text));
    case LogTarget::Router: {
      const int dialog = RoutedLogDialog();
      return WriteTo(dialog, LogPaneOf(dialog), std::move(text));
    }
    case LogTarget::Zone:
      return WriteTo(kZoneDlg, kZoneLogPane, std::move(text));
    case LogTarget::Param:
      return WriteTo(kParamDlg, kParamLogPane, std::move(text));
    case LogTarget::Calib:
      return WriteTo(kCalibDlg, kCalibLogPane, std::move(text));
    case LogTarget::Factory:
      return WriteTo(kFactoryDlg, kFactoryLogPane, std::move(text));
  }
}

void UiLogSink::WriteTo(int dialog, int pane, std::string text) {
  if (text.empty()) return;
  const bool gui = IsGuiThread();
  bool post = false;
  {
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    s.bytes += text.size();
    s.queue.push_back(Line{dialog, pane, std::move(text)});
    while (s.bytes > kMaxPending && s.queue.size() > 1) {
      s.bytes -= s.queue.front().text.size();
      s.dropped += s.queue.front().text.size();
      s.queue.pop_front();
    }
    if (!gui && !s.drainPosted) post = s.drainPosted = true;
  }
  if (gui) {
    Drain(*state_);
  } else if (post) {
    std::weak_ptr<State> weak = state_;
    PostToGui([weak] {
      if (auto s = weak.lock()) Drain(*s);
    });
  }
}

void UiLogSink::Flush() {
  if (IsGuiThread()) Drain(*state_);
}

std::size_t UiLogSink::Pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->bytes;
}

void UiLogSink::Drain(State& s) {
  if (s.draining) return;  // a write made by an append below: the loop picks it up
  s.draining = true;
  for (;;) {
    std::deque<Line> lines;
    std::size_t dropped = 0;
    {
      std::lock_guard lock(s.mutex);
      lines.swap(s.queue);
      s.bytes = 0;
      dropped = s.dropped;
      s.dropped = 0;
      s.drainPosted = false;
    }
    if (lines.empty()) break;
    if (dropped > 0)
      lines.push_front(Line{kMainDlg, kMainLogPane, Format("\n(日志过多，丢弃了 %zu 字节)\n", dropped)});
    // Consecutive text for one pane goes in with one append.
    std::string chunk;
    Dialog* target = nullptr;
    int targetPane = 0;
    auto flush = [&] {
      if (target && !chunk.empty()) target->AppendText(targetPane, chunk);
      chunk.clear();
    };
    for (Line& line : lines) {
      Dialog* d = Dialog::Find(line.dialog);
      int pane = line.pane;
      if (!d || !d->LogPane(pane)) {
        d = Dialog::Find(kMainDlg);
        pane = kMainLogPane;
        if (!d || !d->LogPane(pane)) continue;
      }
      if (d != target || pane != targetPane) {
        flush();
        target = d;
        targetPane = pane;
      }
      chunk += line.text;
    }
    flush();
  }
  s.draining = false;
}

UiLogSink& UiLog() {
  static UiLogSink* sink = new UiLogSink;  // never destroyed: workers may still write
  return *sink;
}

void AppendLog(std::string text) { AppLog().Write(LogTarget::Main, std::move(text)); }

void AppendHexLog(const std::string& caption, const uint8_t* bytes, int count) {
  AppLog().Write(LogTarget::Main, FormatHexLog(caption, bytes, count > 0 && bytes ? std::size_t(count) : 0));
}

void OutputLog(std::string text) { AppLog().Write(LogTarget::Router, std::move(text)); }

void OutputHexLog(const std::string& caption, const uint8_t* bytes, int count) {
  AppLog().Write(LogTarget::Router, FormatHexLog(caption, bytes, count > 0 && bytes ? std::size_t(count) : 0));
}

void ClearLogPane(int dialog, int pane, std::string_view then) {
  UiLog().Flush();
  Dialog* d = Dialog::Find(dialog);
  if (!d) return;
  d->SetText(pane, "");
  if (!then.empty()) d->AppendText(pane, then);
}

}  // namespace vesko
