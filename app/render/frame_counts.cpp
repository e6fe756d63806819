/*
 * Keeps every frame's two counts in parallel lists and condenses them into one line of text on
 * request.
 */
#include "render/frame_counts.h"

#include <algorithm>

namespace fe {
namespace {

// Works on a copy because nth_element reorders it; an even count gives the upper middle, so {1, 2,
// 3, 4} yields 3.
int Median(std::vector<int> v) {
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

void FrameCounts::Add(const RenderStats& stats) {
  drawCalls_.push_back(stats.drawCalls);
  triangles_.push_back(stats.trianglesDrawn);
}

std::string FrameCounts::Summary() const {
  // Median and max_element need an element; both lists grow together, so one check covers both.
  if (drawCalls_.empty()) return {};
  return "draw calls: median " + std::to_string(Median(drawCalls_)) + ", most " +
         std::to_string(*std::max_element(drawCalls_.begin(), drawCalls_.end())) + "; triangles: median " +
         std::to_string(Median(triangles_)) + ", most " +
         std::to_string(*std::max_element(triangles_.begin(), triangles_.end())) + " (" +
         std::to_string(drawCalls_.size()) + " frames)";
}

}  // namespace fe
