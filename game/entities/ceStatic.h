// A prop that shows one model file: "Model" names it ("0" or empty for none). The prop holds an
// animated object (empty until a model is loaded) as its child, which is transformed and drawn
// with it. Writing "Model" again replaces the whole model.
//
//   SpawnEntity "tree01" "STATIC"
//   sp "Model" "props/tree_01"
#pragma once
#include <cstdint>

#include "scene/cBody.h"

class cAnimatedObject;

class ceStatic : public cBody {
 public:
  QV_POOLED("ceStatic")

  static constexpr int32_t kPropModel = 23;

  ceStatic();

  // "Model" keeps the text last written.
  void UpdateProperty(cProperty* property) override;
  // "Model" clears the animated object and loads the named model into it. Before OnSpawn (the
  // prototype) there is no object: the text is only stored.
  void CommitProperty(cProperty* property) override;
  // Makes the empty animated object.
  void OnSpawn() override;
  void Update(float stepDt, float frameDt) override { cBody::Update(stepDt, frameDt); }
  cBody* Spawn(const cString& newName) override;

  cAnimatedObject* GetAnimatedObject() const { return animatedObject; }

 protected:
  // "0" and the empty text name no file.
  static bool NamesNothing(const cString& text);
  // Clears the object and loads the model; false when the text names nothing.
  bool ReloadModel(const cString& modelName);

  cAnimatedObject* animatedObject = nullptr;  // a child, owned through the child table
};
