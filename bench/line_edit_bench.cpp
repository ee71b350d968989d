// One scan counter update and its paint: a new figure written into a disabled,
// read-only edit of the counters' size, then the edit drawn as the window draws it.
// The stock QLineEdit against the dialogs' own edit.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLineEdit>

#include "bench/UiBenchMain.h"
#include "platform/ui/LineEdit.h"

namespace {

// New figures written with write(edit, text), each followed by a paint.
template <class Edit, class Write>
void CounterUpdates(benchmark::State& state, Write write) {
  Edit edit;
  edit.resize(60, 20);
  edit.setReadOnly(true);
  edit.setAutoFillBackground(true);
  edit.setEnabled(false);
  QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
  int count = 100000;
  for (auto _ : state) {
    write(edit, QString::number(++count));
    edit.render(&image);
  }
}

void BM_StockCounterUpdate(benchmark::State& state) {
  CounterUpdates<QLineEdit>(state, [](QLineEdit& edit, const QString& text) { edit.setText(text); });
}
BENCHMARK(BM_StockCounterUpdate)->Unit(benchmark::kMicrosecond);

void BM_OwnCounterUpdate(benchmark::State& state) {
  bool kept = true;
  CounterUpdates<vesko::LineEdit>(state, [&kept](vesko::LineEdit& edit, const QString& text) {
    edit.Write(text);
    kept = kept && edit.Keeping();
  });
  if (!kept) state.SkipWithError("the edit did not keep the figures");
}
BENCHMARK(BM_OwnCounterUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return vesko::bench::RunUiBenchmarks(argc, argv); }
