/*
 * Poses a tree of bones from their tracks. The animation calls walk down the tree and only choose
 * tracks and set clocks; Update then advances the chosen tracks and writes localMatrix, and
 * Transform chains the local matrices into modelMatrix. During a blend both currentAnimation and
 * targetAnimation are set, and when it ends the target becomes the current one.
 */
#include "scene/cBone.h"

#include "scene/cModel.h"

namespace {

const cMatrix4 kIdentity;

// Null for a child that is no bone. The callers skip it, so bones below such a child are not
// reached by the animation calls.
cBone* ChildBone(const cModule* module, int32_t i) { return dynamic_cast<cBone*>(module->GetChildAt(i)); }

}  // namespace

// The body's constructor has already registered the two properties, so they can be locked here.
cBone::cBone() {
  SetType("BONE");
  SetSaved(false);
  tracks.grow = 16;
  // The animation places a bone; scripts cannot.
  LockProperty("Position");
  LockProperty("Direction");
}

cBone::~cBone() {
  // Entries may be null where an index was skipped; deleting null does nothing.
  for (cAnimationTrack* track : tracks) delete track;
  tracks.Free();
}

// The gap is filled with nulls: asking an empty list for index 2 makes three entries, of which
// only the last gets a track. The list holds pointers, so a track stays in place when the list
// grows.
cAnimationTrack* cBone::GetTrack(int32_t index) {
  if (index < 0) return nullptr;
  while (tracks.GetCount() <= index) {
    if (tracks.Add(nullptr) < 0) return nullptr;
  }
  if (!tracks[index]) tracks[index] = new cAnimationTrack();
  return tracks[index];
}

cAnimationTrack* cBone::FindTrack(int32_t index) const {
  if (index < 0 || index >= tracks.GetCount()) return nullptr;
  cAnimationTrack* track = tracks[index];
  return track && track->HasKeys() ? track : nullptr;
}

const cMatrix4& cBone::ParentModelMatrix() const {
  if (const auto* parent = dynamic_cast<const cBone*>(GetParent())) return parent->modelMatrix;
  return kIdentity;
}

void cBone::ComputeInverseBind() {
  // Takes the pose of this moment as the bind pose. A later call replaces it, and skins would then
  // deform from the new pose.
  cMatrix4::InvertRigid(modelMatrix, inverseBind);
  inverseBindValid = 1;
}

void cBone::Update(float stepDt, float frameDt) {
  if (stepDt == 0.0f && frameDt == 0.0f) return;
  // Without keys for the current animation localMatrix is left alone, which keeps the bone's pose.
  if (cAnimationTrack* current = FindTrack(currentAnimation)) {
    current->Advance(frameDt);
    if (cAnimationTrack* target = FindTrack(targetAnimation)) {
      target->Advance(frameDt);
      blendElapsed += frameDt;
      if (blendElapsed > blendDuration) blendElapsed = blendDuration;
      // A blend of no length takes the target's pose at once.
      const float e = blendDuration > 0.0f ? blendElapsed / blendDuration : 1.0f;
      cVector3 fromRotation, fromPosition, toRotation, toPosition;
      current->Interpolate(fromRotation, fromPosition);
      target->Interpolate(toRotation, toPosition);
      // Angles and positions are mixed before the matrix is built, so it stays a pure rotation and
      // translation. At 0.075 s of a 0.3 s blend, e is 0.25: three parts old pose, one part new.
      cAnimationTrack::BuildMatrix(localMatrix, fromRotation * (1.0f - e) + toRotation * e,
                                   fromPosition * (1.0f - e) + toPosition * e);
      // Also true at once for a duration of 0 or less, since blendElapsed was cut down to it. The
      // target's track is not restarted and plays on from where the blend left it.
      if (blendElapsed >= blendDuration) {
        currentAnimation = targetAnimation;
        targetAnimation = -1;
        blendDuration = blendElapsed = 0.0f;
      }
    } else {
      localMatrix = current->Evaluate();
    }
  }
  // Unlike a plain body, a bone updates its models and children whatever its flags say.
  for (int32_t i = 0; i < models.GetCount(); ++i) models[i]->Update(frameDt);
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (auto* child = dynamic_cast<cBody*>(GetChildAt(i))) child->Update(stepDt, frameDt);
  }
}

void cBone::Transform(const cMatrix4& parentMatrix, bool draw) {
  // Must come before the body's transform, which runs the children: each child bone reads this
  // matrix through ParentModelMatrix.
  cMatrix4::MultiplyAffine(modelMatrix, localMatrix, ParentModelMatrix());
  cBody::Transform(parentMatrix, draw);
  // The loader transforms every model once before anything plays: this is the bind pose.
  if (!inverseBindValid) ComputeInverseBind();
}

void cBone::TransformAsRoot(const cMatrix4& parentMatrix, bool draw) {
  // parentMatrix goes into the world matrix only, so the model-space matrices do not depend on
  // where the object stands.
  modelMatrix = localMatrix;
  cBody::Transform(parentMatrix, draw);
  if (!inverseBindValid) ComputeInverseBind();
}

void cBone::PlayAnimation(int32_t index) {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (cBone* child = ChildBone(this, i)) child->PlayAnimation(index);
  }
  // Set even when this bone has no such track; the bone then holds its pose while others move.
  currentAnimation = index;
  targetAnimation = -1;
  if (cAnimationTrack* track = FindTrack(index)) track->Restart();
}

// A track that was never started is not playing, so after this call it holds the pose of the time
// given by SetAnimationTime.
void cBone::SetAnimation(int32_t index) {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (cBone* child = ChildBone(this, i)) child->SetAnimation(index);
  }
  currentAnimation = index;
  targetAnimation = -1;
}

void cBone::BlendToAnimation(int32_t index, float blendTime) {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (cBone* child = ChildBone(this, i)) child->BlendToAnimation(index, blendTime);
  }
  // Asking again for the running blend's target lets it go on, without restarting the track or the
  // mix.
  if (index == targetAnimation) return;
  // A blend still running is cut short: its target becomes the pose blended from.
  if (targetAnimation != -1) currentAnimation = targetAnimation;
  // With nothing to blend from, the animation starts at once and blendTime is not used. Otherwise,
  // with 0 playing and a blend to 1 running, a call for 2 leaves current 1, target 2 and elapsed
  // 0.
  if (currentAnimation == -1) {
    currentAnimation = index;
    targetAnimation = -1;
    blendDuration = 0.0f;
  } else {
    targetAnimation = index;
    blendDuration = blendTime;
  }
  blendElapsed = 0.0f;
  if (cAnimationTrack* track = FindTrack(index)) track->Restart();
}

// Works on that index whether or not it is the one playing.
void cBone::SetAnimationTime(int32_t index, float animationTime) {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (cBone* child = ChildBone(this, i)) child->SetAnimationTime(index, animationTime);
  }
  if (cAnimationTrack* track = FindTrack(index)) track->SetTime(animationTime);
}

void cBone::SetAnimationSpeed(int32_t index, float speed) {
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (cBone* child = ChildBone(this, i)) child->SetAnimationSpeed(index, speed);
  }
  if (cAnimationTrack* track = FindTrack(index)) track->SetSpeed(speed);
}

float cBone::GetAnimationTimeLeft() {
  if (const cAnimationTrack* track = FindTrack(GetAnimation())) return track->GetTimeLeft();
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    cBone* child = ChildBone(this, i);
    if (!child) continue;
    const float left = child->GetAnimationTimeLeft();
    // GetTimeLeft never goes below 0, so -1 can only mean that the child's subtree has no such
    // track.
    if (left != -1.0f) return left;
  }
  return -1.0f;
}

bool cBone::IsBlending() const {
  if (FindTrack(currentAnimation) && FindTrack(targetAnimation)) return true;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (const cBone* child = ChildBone(this, i); child && child->IsBlending()) return true;
  }
  return false;
}

// One track still running anywhere in the subtree is enough, so this turns false only when the
// last bone has stopped.
bool cBone::IsAnimationPlaying() const {
  const cAnimationTrack* target = FindTrack(targetAnimation);
  const cAnimationTrack* current = FindTrack(currentAnimation);
  if ((target && target->IsPlaying()) || (current && current->IsPlaying())) return true;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (const cBone* child = ChildBone(this, i); child && child->IsAnimationPlaying()) return true;
  }
  return false;
}
