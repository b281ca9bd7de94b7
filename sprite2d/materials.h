#pragma once
// Texture offsets shared by every sprite of the same material (a scrolling
// background moves all its pieces at once). They last for the whole run, as
// a material does, so a behaviour that scrolls one restores it when done.
#include <map>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/system.h"

namespace eng {
class Engine;
}

namespace s2d {

class Materials : public eng::System {
 public:
  static constexpr int kOrder = eng::system_order::kMaterials;
  explicit Materials(eng::Engine&) {}
  eng::Vec2 offset(std::string_view material) const;
  void setOffset(std::string_view material, eng::Vec2 offset);

 private:
  std::map<std::string, eng::Vec2, std::less<>> offsets_;
};

}  // namespace s2d
