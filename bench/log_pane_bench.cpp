// The main log pane under the scan dump ("扫描数据" ticked): the log sink hands the pane
// one append every 200 ms, about ten scans of 1081 points, 363 lines each; the window
// paints the pane once after it. As the scan thread does, the pane is emptied every 100
// scans, and it is capped as the dialogs cap it (PaneLimits).
//
// The dialogs' own log pane, through the dialog's append, against the read-only
// QPlainTextEdit the dialogs used before, appended, capped and scrolled as they did it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/UiBenchMain.h"
#include "console/MainDialogTemplate.h"
#include "platform/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/LogView.h"
#include "protocol/ScanDecoder.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/ui/ReferencePane.h"

namespace {

constexpr int kScansPerBatch = 10;
constexpr int kBatchesPerClear = 100 / kScansPerBatch;

// The text of one batch: ten 1081-point scans as the scan thread dumps them.
std::string DumpBatch() {
  std::vector<uint16_t> dist(1081);
  for (std::size_t i = 0; i < dist.size(); ++i) dist[i] = uint16_t(300 + (i * 37) % 2500);
  vesko::ScanDecoder decoder;
  vesko::ScanRecord record;
  std::string text;
  for (int scan = 0; scan < kScansPerBatch; ++scan) {
    const vesko::sensor::Bytes frame = vesko::sensor::OwnScanFrame(int16_t(-4500 + scan), 2, dist);
    decoder.Decode(frame.data(), frame.size(), vesko::FrameKind::Own, vesko::ScanTextOptions{true, false}, record,
                   text);
  }
  return text;
}

template <class Append>
void Batches(benchmark::State& state, QWidget& pane, Append append) {
  const std::string batch = DumpBatch();
  QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
  int batches = 0;
  for (auto _ : state) {
    append(batch, ++batches % kBatchesPerClear == 0);
    pane.render(&image);
  }
  state.counters["lines"] = double(std::count(batch.begin(), batch.end(), '\n'));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(batch.size()));
}

void BM_LogViewBatch(benchmark::State& state) {
  using namespace vesko;
  // The main window with its log pane alone.
  DialogTemplate tpl = MainDialogTemplate();
  tpl.controls = {*tpl.Find(kMainLogPane)};
  Dialog dialog(tpl);
  dialog.Create();
  dialog.SetPaneLimits(kMainLogPane, PaneLimits{});
  Batches(state, *dialog.LogPane(kMainLogPane), [&](const std::string& text, bool clear) {
    if (clear) dialog.SetText(kMainLogPane, "");
    dialog.AppendText(kMainLogPane, text);
  });
}
BENCHMARK(BM_LogViewBatch)->Unit(benchmark::kMillisecond);

// The plain-text edit as the dialogs set it up, appended, capped and scrolled the way
// they did it.
void BM_PlainTextEditBatch(benchmark::State& state) {
  const auto pane = vesko::test::ReferencePane();
  const vesko::DialogTemplate& main = vesko::MainDialogTemplate();
  const vesko::DluRect r = main.Find(vesko::kMainLogPane)->rect;
  pane->resize(int(std::lround(r.w * main.pxPerDluX)), int(std::lround(r.h * main.pxPerDluY)));
  const vesko::PaneLimits limits;
  Batches(state, *pane, [&](const std::string& text, bool clear) {
    if (clear) pane->setPlainText(QString());
    vesko::test::AppendTo(*pane, text);
    QTextDocument* doc = pane->document();
    if (doc->blockCount() > limits.maxLines || doc->characterCount() > limits.maxChars) {
      int lines = doc->blockCount(), chars = doc->characterCount(), cut = 0;
      for (QTextBlock b = doc->firstBlock();
           b.next().isValid() && (lines > limits.maxLines * 3 / 4 || chars > limits.maxChars * 3 / 4); b = b.next()) {
        cut += b.length();
        chars -= b.length();
        --lines;
      }
      QTextCursor c(doc);
      c.setPosition(cut, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
  });
}
BENCHMARK(BM_PlainTextEditBatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vesko::bench::RunUiBenchmarks(argc, argv); }
