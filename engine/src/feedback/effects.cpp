/*
 * Keeps the state of feedback effects: Haptics counts requests and forwards them to an optional
 * output, while ParticleEffect stores only its start time and derives age and playing state from
 * the engine clock.
 */
#include "engine/effects.h"

namespace eng {

void Haptics::Vibrate(int milliseconds) {
  ++count_;
  lastMillis_ = milliseconds;
  if (output) output(milliseconds > 0 ? milliseconds : kDefaultMillis);
}

Haptics* HapticsOf(Engine& engine) { return engine.GetSystem<Haptics>(); }

void ParticleEffect::Play() {
  startedAt_ = engine().time().time;
  ++plays_;
}

// A negative start time means not yet played and gives -1, which IsPlaying rejects.
float ParticleEffect::Age() const { return startedAt_ < 0 ? -1.0f : float(engine().time().time - startedAt_); }

bool ParticleEffect::IsPlaying() const {
  const float age = Age();
  return age >= 0 && age < duration;
}

void RegisterEffectComponents(ComponentRegistry& r) {
  r.Register<ParticleEffect>("ParticleEffect")
      .Field("duration", &ParticleEffect::duration)
      .Field("count", &ParticleEffect::count)
      .Field("speed", &ParticleEffect::speed)
      .Field("size", &ParticleEffect::size)
      .Field("color", &ParticleEffect::color)
      .Op("Play", &ParticleEffect::Play);
}

}  // namespace eng
