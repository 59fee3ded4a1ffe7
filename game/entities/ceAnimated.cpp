/*
 * Keeps a prop's two animation indices in step with its stored model and animation names.
 * CommitProperty reacts to a write of either name, and LoadAnimations runs only when a model
 * object exists and both names are filled in, so the writes may come in either order. The prop
 * then stands at the first pose until EndAnimation moves it to the last.
 */
#include "game/entities/ceAnimated.h"

#include "core/cProperty.h"
#include "scene/cAnimatedObject.h"

namespace {
// Animation indices of a prop.
constexpr int32_t kShown = 0;
constexpr int32_t kLooped = 1;
}  // namespace

ceAnimated::ceAnimated() {
  SetType("ANIMATED");
  RegisterStringProperty("Animation", kPropAnimation, "", 0);
  RegisterProperty("MinPlaySpeed", kPropMinPlaySpeed, 1.0f, 0);
  RegisterProperty("MaxPlaySpeed", kPropMaxPlaySpeed, 1.0f, 0);
}

cBody* ceAnimated::Spawn(const cString& newName) {
  auto* prop = new ceAnimated;
  if (prop) prop->SetName(newName);
  return prop;
}

void ceAnimated::UpdateProperty(cProperty* property) {
  const int32_t id = property->GetId();
  if (id >= kPropModel && id <= kPropMaxPlaySpeed) return;
  cBody::UpdateProperty(property);
}

void ceAnimated::LoadAnimations(const cString& loopName) {
  const cProperty* animation = FindProperty("Animation");
  cAnimatedObject::LoadAnimation(animatedObject, kLooped, true, 1.0f, loopName);
  cAnimatedObject::LoadAnimation(animatedObject, kShown, false, 1.0f, animation ? animation->GetText() : cString());
  animatedObject->SetAnimation(kShown);
  animatedObject->SetAnimationTime(kShown, 0.0f);
}

void ceAnimated::CommitProperty(cProperty* property) {
  switch (property->GetId()) {
    case kPropModel: {
      if (!animatedObject) return;
      if (!ReloadModel(property->GetText())) return;
      const cProperty* animation = FindProperty("Animation");
      // With no animation name yet, the later write of "Animation" does the loading.
      if (!animation || animation->GetText().IsEmpty()) return;
      // The animation file that bears the model's name goes to the looping index.
      LoadAnimations(property->GetText());
      return;
    }
    case kPropAnimation: {
      if (!animatedObject || NamesNothing(property->GetText())) return;
      const cProperty* model = FindProperty("Model");
      if (!model || model->GetText().IsEmpty()) return;
      // Both indices get the same file here: the text goes in as the loop name, and LoadAnimations
      // finds it again for index 0.
      LoadAnimations(property->GetText());
      return;
    }
    case kPropMinPlaySpeed:
    case kPropMaxPlaySpeed: return;
    default: ceStatic::CommitProperty(property); return;
  }
}

void ceAnimated::EndAnimation() {
  if (!animatedObject) return;
  animatedObject->SetAnimation(kShown);
  // From the first pose, where LoadAnimations leaves index 0, the time left is the whole length,
  // so it serves as the end time.
  animatedObject->SetAnimationTime(kShown, animatedObject->GetAnimationTimeLeft());
  animatedObject->ForceSkinUpdate();
}
