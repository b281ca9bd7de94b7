/*
 * Keeps one texture offset per material name; a name never set reads as a default Vec2.
 */
#include "sprite2d/materials.h"

namespace s2d {

eng::Vec2 Materials::offset(std::string_view material) const {
  auto it = offsets_.find(material);
  return it == offsets_.end() ? eng::Vec2{} : it->second;
}

void Materials::setOffset(std::string_view material, eng::Vec2 offset) { offsets_[std::string(material)] = offset; }

}  // namespace s2d
