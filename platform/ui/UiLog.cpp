/*
 * Carries log text from any thread to the dialogs' log panes. Write, ClearPane and WriteTo map a
 * target to a dialog and pane and hand a Line to Enqueue, which queues it under the shared State's
 * mutex. A caller on the GUI thread drains at once; another thread posts at most one drain, and
 * DrainWhenDue may hold that drain back while bulk text waits inside the batch interval. Drain
 * swaps out the whole queue, joins consecutive text for one pane into one append, and repeats
 * until a pass finds nothing. Posted tasks hold only a weak pointer to State, so they do nothing
 * once the sink is gone.
 */
#include "platform/ui/UiLog.h"

#include <QTimer>

#include <utility>

#include "platform/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gui.h"

namespace vesko {

UiLogSink::UiLogSink(Options options) : state_(std::make_shared<State>()) { state_->options = options; }

namespace {

// The dialog and pane a target names now.
std::pair<int, int> PaneOf(LogTarget target) {
  // Router is resolved here, at write time, so the text goes to whichever dialog RoutedLogDialog()
  // names when it is written, not when it is drained.
  switch (target) {
    case LogTarget::Main:
      return {kMainDlg, kMainLogPane};
    case LogTarget::Router: {
      const int dialog = RoutedLogDialog();
      return {dialog, LogPaneOf(dialog)};
    }
    case LogTarget::Zone:
      return {kZoneDlg, kZoneLogPane};
    case LogTarget::Param:
      return {kParamDlg, kParamLogPane};
    case LogTarget::Calib:
      return {kCalibDlg, kCalibLogPane};
    case LogTarget::Factory:
      return {kFactoryDlg, kFactoryLogPane};
  }
  // Reached only for a value outside the listed enumerators; such text goes to the main pane.
  return {kMainDlg, kMainLogPane};
}

}  // namespace

void UiLogSink::Write(LogTarget target, std::string text) {
  const auto [dialog, pane] = PaneOf(target);
  WriteTo(dialog, pane, std::move(text));
}

void UiLogSink::ClearPane(LogTarget target) {
  const auto [dialog, pane] = PaneOf(target);
  Enqueue(Line{dialog, pane, {}, true});
}

void UiLogSink::WriteTo(int dialog, int pane, std::string text) {
  // Empty text would show nothing, so it is dropped before taking the lock; clears come in through
  // ClearPane and bypass this check.
  if (text.empty()) return;
  Enqueue(Line{dialog, pane, std::move(text)});
}

void UiLogSink::Enqueue(Line line) {
  const bool gui = IsGuiThread();
  bool post = false;
  {
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    s.bytes += line.text.size();
    s.queue.push_back(std::move(line));
    // Pops the oldest lines until the total fits, but keeps the newest, so a single line above
    // kMaxPending still gets through; the bytes of each popped line are counted in dropped for the
    // note Drain writes.
    while (s.bytes > kMaxPending && s.queue.size() > 1) {
      s.bytes -= s.queue.front().text.size();
      s.dropped += s.queue.front().text.size();
      s.queue.pop_front();
    }
    // Only the first off-thread write since the last drain posts a task; drainPosted stays set
    // until Drain takes the queue, so a burst of writes costs one posted call.
    if (!gui && !s.drainPosted) post = s.drainPosted = true;
  }
  if (gui) {
    Drain(*state_);
  } else if (post) {
    // A weak pointer, so a task that runs after the sink's State is gone does nothing.
    std::weak_ptr<State> weak = state_;
    PostToGui([weak] {
      if (auto s = weak.lock()) DrainWhenDue(s);
    });
  }
}

std::chrono::steady_clock::time_point UiLogSink::Now(const State& s) {
  // An injected clock lets the batching be driven without real waiting.
  return s.options.now ? s.options.now() : std::chrono::steady_clock::now();
}

void UiLogSink::DrainWhenDue(const std::shared_ptr<State>& s) {
  std::size_t bytes;
  {
    std::lock_guard lock(s->mutex);
    bytes = s->bytes;
  }
  const auto now = Now(*s);
  // The clock counts from boot: a first drain is never held back by "the last one".
  const auto due = s->lastDrain ? *s->lastDrain + s->options.batchInterval : now;
  // Only bulk is held back. With batchBytes 4096 and batchInterval 200 ms, 5000 bytes waiting 120
  // ms after the last drain set a timer for the remaining 80 ms; under 4096 bytes, or 200 ms or
  // more after, it drains now. drainPosted stays set meanwhile, so later writes just join the
  // queue.
  if (bytes >= s->options.batchBytes && now < due) {
    std::weak_ptr<State> weak = s;
    // Rounded up so the timer never fires before the interval is over.
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(due - now), [weak] {
      if (auto s = weak.lock()) Drain(*s);
    });
    return;
  }
  Drain(*s);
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
  // Each pass takes everything queued so far; text queued during the appends is taken by the next
  // pass, and the loop ends on a pass that finds the queue empty.
  for (;;) {
    std::deque<Line> lines;
    std::size_t dropped = 0;
    {
      std::lock_guard lock(s.mutex);
      lines.swap(s.queue);
      s.bytes = 0;
      dropped = s.dropped;
      s.dropped = 0;
      // Cleared together with taking the queue, so the next off-thread write posts a new drain.
      s.drainPosted = false;
    }
    if (lines.empty()) break;
    // Stamped only when there was text, so an empty pass does not restart the batch interval.
    s.lastDrain = Now(s);
    // The note on dropped bytes goes first, to the main pane, ahead of the text that survived.
    if (dropped > 0)
      lines.push_front(Line{kMainDlg, kMainLogPane, Format("\n(日志过多，丢弃了 %zu 字节)\n", dropped)});
    // Consecutive text for one pane goes in with one append.
    std::string chunk;
    Dialog* target = nullptr;
    int targetPane = 0;
    // Appends the gathered chunk to the current target and empties it; nothing happens with no
    // target or an empty chunk.
    auto flush = [&] {
      if (target && !chunk.empty()) target->AppendText(targetPane, chunk);
      chunk.clear();
    };
    for (Line& line : lines) {
      if (line.clear) {
        Dialog* d = Dialog::Find(line.dialog);
        // A clear for a pane that is not open is skipped, with no fallback to the main pane.
        if (!d || !d->LogPane(line.pane)) continue;
        if (d == target && line.pane == targetPane)
          chunk.clear();  // it would be emptied again at once
        else
          flush();
        // The cleared pane becomes the target, so text queued after the clear starts a new chunk
        // for it.
        target = d;
        targetPane = line.pane;
        d->SetText(line.pane, "");
        continue;
      }
      Dialog* d = Dialog::Find(line.dialog);
      int pane = line.pane;
      // Text whose pane is gone goes to the main pane; with no main pane it is dropped.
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
  // A non-positive count or null bytes passes a length of zero, so no bytes are read.
  AppLog().Write(LogTarget::Main, FormatHexLog(caption, bytes, count > 0 && bytes ? std::size_t(count) : 0));
}

void OutputLog(std::string text) { AppLog().Write(LogTarget::Router, std::move(text)); }

void OutputHexLog(const std::string& caption, const uint8_t* bytes, int count) {
  AppLog().Write(LogTarget::Router, FormatHexLog(caption, bytes, count > 0 && bytes ? std::size_t(count) : 0));
}

void StartLogPane(int dialog, int pane, std::string_view banner) {
  Dialog* d = Dialog::Find(dialog);
  if (!d) return;
  // Empties the pane directly, not through the queue, so text still queued for this pane is
  // appended after the banner.
  d->SetText(pane, "");
  if (!banner.empty()) d->AppendText(pane, banner);
}

void ClearLogPane(int dialog, int pane, std::string_view then) {
  // Appends everything queued first, so text written for this pane before the call is emptied with
  // the rest.
  UiLog().Flush();
  StartLogPane(dialog, pane, then);
}

}  // namespace vesko
