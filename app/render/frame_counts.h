#pragma once
// Draw calls and triangles over a run's frames, for the budgets the frame-times run reports: the
// most any one frame took and the median frame's.
#include <string>
#include <vector>

#include "render/gl_renderer.h"

namespace fe {

class FrameCounts {
 public:
  void Add(const RenderStats& stats);
  /// "draw calls: median M, most N; triangles: median M, most N (F frames)"; empty with no frame.
  std::string Summary() const;

 private:
  std::vector<int> drawCalls_, triangles_;
};

}  // namespace fe
