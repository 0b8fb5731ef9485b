#include "vcl/FramePlan.h"

namespace vcl {

void MarkArea(std::vector<TRect>& marked, const TRect& area) {
  if (area.IsEmpty()) return;
  TRect r = area;
  // Overlapping areas merge, so a moving picture's old and new places become one area. A merge
  // can reach areas the new one did not: go round again until nothing overlaps.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = marked.begin(); it != marked.end(); ++it) {
      if (!Intersect(*it, r).IsEmpty() || marked.size() >= kMaxMarkedAreas) {
        r = Union(r, *it);
        marked.erase(it);
        merged = true;
        break;
      }
    }
  }
  marked.push_back(r);
}

void AppendDifference(const TRect& from, const TRect& cut, std::vector<TRect>& out) {
  if (from.IsEmpty()) return;
  const TRect c = Intersect(from, cut);
  if (c.IsEmpty()) {
    out.push_back(from);
    return;
  }
  if (c.Top > from.Top) out.push_back({from.Left, from.Top, from.Right, c.Top});
  if (c.Bottom < from.Bottom) out.push_back({from.Left, c.Bottom, from.Right, from.Bottom});
  if (c.Left > from.Left) out.push_back({from.Left, c.Top, c.Left, c.Bottom});
  if (c.Right < from.Right) out.push_back({c.Right, c.Top, from.Right, c.Bottom});
}

FramePlan PlanFrame(std::span<const TRect> areas, std::span<const TRect> pictures, Pixel color) {
  FramePlan plan;
  std::vector<TRect> composed;
  std::vector<TRect> rest;
  std::vector<TRect> next;
  for (const TRect& area : areas) {
    if (area.IsEmpty()) continue;
    composed.clear();
    for (const TRect& picture : pictures) {
      TRect part = Intersect(area, picture);
      if (part.IsEmpty()) continue;
      // Two pictures that overlap are composed together: the bounding rectangle of parts of one
      // area lies inside that area.
      for (bool merged = true; merged;) {
        merged = false;
        for (auto it = composed.begin(); it != composed.end(); ++it) {
          if (!Intersect(*it, part).IsEmpty()) {
            part = Union(part, *it);
            composed.erase(it);
            merged = true;
            break;
          }
        }
      }
      composed.push_back(part);
    }
    rest.assign(1, area);
    for (const TRect& cut : composed) {
      next.clear();
      for (const TRect& r : rest) AppendDifference(r, cut, next);
      rest.swap(next);
    }
    for (const TRect& r : rest) plan.Solid.push_back({r, color});
    plan.Composed.insert(plan.Composed.end(), composed.begin(), composed.end());
  }
  return plan;
}

}  // namespace vcl
