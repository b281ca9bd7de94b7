#pragma once
// What a parent is told at first start: the one-time privacy notice (shown
// until confirmed once) and the consent panel with its privacy-policy panel.
// Either consent answer starts the ad manager.
#include "engine/behaviour.h"
#include "engine/registry.h"

namespace flow {

class privacy_onetime : public eng::Behaviour {
 public:
  /// The notice that woke last, or nullptr.
  static privacy_onetime* instance(eng::Engine& engine);
  eng::GameObject* thisprivacy = nullptr;

  void awake() override;
  void start() override;
  void onDestroy() override;
  void okclick();
};

class ConcentAndPolicy : public eng::Behaviour {
 public:
  eng::ObjectRef consentPanel;
  eng::ObjectRef privacyPanel;

  void start() override;
  void Accept();
  void Decline();
  void ShowPrivacy();
  void PrivacyOkay();

 private:
  void answer(int value);
  void setActive(eng::ObjectRef& ref, bool on);
};

void registerPrivacy(eng::Registry& registry);

}  // namespace flow
