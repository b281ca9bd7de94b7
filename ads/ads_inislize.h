#pragma once
// ads_inislize: starts the ad manager and shows its banner when its scene starts.
#include "engine/behaviour.h"

namespace ads {

class ads_inislize : public eng::Behaviour {
 public:
  void start() override;
};

}  // namespace ads
