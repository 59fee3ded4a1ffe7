/*
 * Keeps a child animated object in step with the "Model" text. OnSpawn makes the object once, and
 * each later commit of "Model" clears it and loads the new file; other properties go to cBody.
 */
#include "game/entities/ceStatic.h"

#include "core/cProperty.h"
#include "scene/cAnimatedObject.h"

namespace {
constexpr ARGB kNoTint = 0xFFFFFFFFu;
}  // namespace

ceStatic::ceStatic() {
  SetType("STATIC");
  RegisterStringProperty("Model", kPropModel, "", 0);
}

cBody* ceStatic::Spawn(const cString& newName) {
  auto* prop = new ceStatic;
  if (prop) prop->SetName(newName);
  return prop;
}

void ceStatic::OnSpawn() {
  if (animatedObject) return;
  animatedObject = new cAnimatedObject;
  if (animatedObject) animatedObject->AttachToParent(this);
}

void ceStatic::UpdateProperty(cProperty* property) {
  if (property->GetId() == kPropModel) return;
  cBody::UpdateProperty(property);
}

bool ceStatic::NamesNothing(const cString& text) { return text.IsEmpty() || cString::EqualsText(text, "0"); }

// Needs the animated object to exist, which CommitProperty checks. Clearing comes first, so "0" or
// an empty text takes the old model away and loads nothing.
bool ceStatic::ReloadModel(const cString& modelName) {
  animatedObject->Clear();
  if (NamesNothing(modelName)) return false;
  animatedObject->LoadModel(1.0f, kNoTint, modelName);
  return true;
}

void ceStatic::CommitProperty(cProperty* property) {
  if (property->GetId() == kPropModel) {
    if (animatedObject) ReloadModel(property->GetText());
    return;
  }
  cBody::CommitProperty(property);
}
