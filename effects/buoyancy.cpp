/*
 * On each fixed step, turns the height of one point of the object into a lift factor, damps it by
 * the body's vertical speed and applies it as a force against gravity at that point.
 */
#include "effects/buoyancy.h"

#include <sstream>

#include "engine/engine.h"
#include "engine/physics/physics.h"

namespace fx {

void test_1::warnOnce(const std::string& what) {
  if (!warned_) engine().log().line("test_1 on '" + object().name() + "': " + what);
  warned_ = true;
}

void test_1::fixedUpdate() {
  auto* body = object().get<eng::Rigidbody>();
  if (!body) {
    warnOnce("no Rigidbody to lift");
    return;
  }
  // Guards the division below; written as a negation so that NaN is refused too.
  if (!(floatHeight > 0)) {
    warnOnce("floatHeight must be above 0");
    return;
  }

  eng::GameObject& o = object();
  const eng::Vec3& c = buoyancyCentreOffset;
  eng::Vec3 p = o.position() + o.right() * c.x + o.up() * c.y + o.forward() * c.z;
  // With waterLevel 0 and floatHeight 2, a point at height 1 gives 0.5, at 0 gives 1 and at -2
  // gives 2: the lift keeps growing with depth.
  float f = 1 - (p.y - waterLevel) / floatHeight;
  if (!(f > 0)) return;

  float v = body->velocity().y;
  std::ostringstream line;
  line << v;
  engine().log().line(line.str());
  // Sinking at v = -2 with bounceDamp 0.1 adds 0.2 to the factor; a fast rise can turn it
  // negative, pushing the body down.
  f -= v * bounceDamp;
  const eng::Vec3 gravity{0, eng::kGravityY, 0};
  body->addForceAtPosition(-gravity * f, p);
}

void registerBuoyancy(eng::Registry& registry) {
  registry.add<test_1>("test_1")
      .setting("waterLevel", &test_1::waterLevel)
      .setting("floatHeight", &test_1::floatHeight)
      .setting("buoyancyCentreOffset", &test_1::buoyancyCentreOffset)
      .setting("bounceDamp", &test_1::bounceDamp);
}

}  // namespace fx
