// The body of main() for the benchmarks that draw: a QApplication (offscreen unless
// QT_QPA_PLATFORM says otherwise) with the program's font, then the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/ui/AppFont.h"

namespace vesko::bench {

inline int RunUiBenchmarks(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PrepareApplication(app);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vesko::bench
