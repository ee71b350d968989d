// The x and y values of a chart series, in order, for comparing in tests.
#pragma once

#include <vector>

#include "platform/ChartModel.h"

namespace vesko::test {

inline std::vector<double> Xs(const ChartSeries& s) {
  std::vector<double> out;
  for (std::size_t i = 0; i < s.Count(); ++i) out.push_back(s.Point(i).x);
  return out;
}

inline std::vector<double> Ys(const ChartSeries& s) {
  std::vector<double> out;
  for (std::size_t i = 0; i < s.Count(); ++i) out.push_back(s.Point(i).y);
  return out;
}

}  // namespace vesko::test
