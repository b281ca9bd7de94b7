/*
 * Shows two kinds of first-start panel, each governed by a preference key. privacy_onetime puts
 * itself in the engine's state so the menu can confirm it from outside, and stays hidden once its
 * key is no longer 0. ConcentAndPolicy starts the ads at once if an answer is stored, and
 * otherwise waits for one.
 */
#include "flow/privacy.h"

#include "engine/engine.h"

namespace flow {

namespace {
struct NoticeState {
  privacy_onetime* instance = nullptr;
};
constexpr const char* kNoticeKey = "onetimepolicy";
constexpr const char* kConsentKey = "ConsentSet";
}  // namespace

privacy_onetime* privacy_onetime::instance(eng::Engine& engine) { return engine.state<NoticeState>().instance; }

void privacy_onetime::awake() { engine().state<NoticeState>().instance = this; }

void privacy_onetime::onDestroy() {
  // A notice gone with its scene must not be confirmed through the shared reference.
  auto& shared = engine().state<NoticeState>().instance;
  // If another notice has woken since, the reference is that one's and must stay.
  if (shared == this) shared = nullptr;
}

void privacy_onetime::start() {
  eng::Prefs& prefs = engine().prefs();
  engine().log().line(std::to_string(prefs.getInt(kNoticeKey)));
  thisprivacy = &object();
  if (!prefs.hasKey(kNoticeKey)) prefs.setInt(kNoticeKey, 0);
  // The object hides itself, so an already confirmed notice disappears as soon as it starts.
  thisprivacy->setActive(prefs.getInt(kNoticeKey) == 0);
  engine().log().line(std::to_string(prefs.getInt(kNoticeKey)));
}

void privacy_onetime::okclick() {
  engine().prefs().setInt(kNoticeKey, 1);
  object().setActive(false);
}

// A missing panel costs only a log line; the callers carry on, so the ads still start.
void ConcentAndPolicy::setActive(eng::ObjectRef& ref, bool on) {
  if (eng::GameObject* o = ref.get(engine())) o->setActive(on);
  else engine().log().line("ConcentAndPolicy on '" + object().name() + "': no panel '" + ref.name + "' in the scene");
}

void ConcentAndPolicy::start() {
  // The key's presence counts, not its value: a refusal is stored as 0 and is still an answer, so
  // the panel does not return.
  if (engine().prefs().hasKey(kConsentKey)) {
    if (eng::AdsHost* ads = engine().ads()) ads->InitializeAds();
    setActive(consentPanel, false);
  } else {
    setActive(consentPanel, true);
  }
}

void ConcentAndPolicy::answer(int value) {
  engine().prefs().setInt(kConsentKey, value);
  setActive(consentPanel, false);
  if (eng::AdsHost* ads = engine().ads()) ads->InitializeAds();
}

void ConcentAndPolicy::Accept() { answer(1); }
void ConcentAndPolicy::Decline() { answer(0); }
void ConcentAndPolicy::ShowPrivacy() { setActive(privacyPanel, true); }
void ConcentAndPolicy::PrivacyOkay() { setActive(privacyPanel, false); }

void registerPrivacy(eng::Registry& registry) {
  registry.add<privacy_onetime>("privacy_onetime").op("okclick", &privacy_onetime::okclick);
  registry.add<ConcentAndPolicy>("ConcentAndPolicy")
      .setting("consentPanel", &ConcentAndPolicy::consentPanel)
      .setting("privacyPanel", &ConcentAndPolicy::privacyPanel)
      .op("Accept", &ConcentAndPolicy::Accept)
      .op("Decline", &ConcentAndPolicy::Decline)
      .op("ShowPrivacy", &ConcentAndPolicy::ShowPrivacy)
      .op("PrivacyOkay", &ConcentAndPolicy::PrivacyOkay);
}

}  // namespace flow
