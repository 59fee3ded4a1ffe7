/*
 * Keeps a module's name, its place in the tree and its group memberships in step, and gives
 * scripts access to its properties by name. A rename, a new join or an attachment to a parent goes
 * through Place, which takes the module out of its tables, settles a free name and puts it back,
 * all under the interpreter's table lock. Property reads look up the entry, let UpdateProperty
 * refresh it and then return it, while writes store the value first and then pass it to
 * CommitProperty. Saving uses the same refresh and then recurses over the children.
 */
#include "core/cModule.h"

#include <string>

#include "core/cConsole.h"
#include "core/cInterpreter.h"

// --- cGroup ---

void cGroup::AddMember(cModule* module) { members_.Add(module); }

void cGroup::RemoveMember(cModule* module) { members_.Remove(module); }

cModule* cGroup::GetMember(int32_t index) const {
  return static_cast<cModule*>(members_.Get(index));
}

// --- cModule ---

cModule::cModule() {
  name = "Unnamed";
  // Registered in the base constructor, so the property exists before a subclass constructor runs;
  // a second "Name" registered there is refused.
  RegisterStringProperty("Name", 0, "", 0);
}

cModule::~cModule() {
  // The subclass parts are already destroyed at this point, so when this module is the interpreter
  // itself it must not be called back.
  if (cInterpreter* interpreter = GetInterpreter(); interpreter && interpreter != this) {
    interpreter->ForgetModule(this);
  }
  // Owners should have taken the module out of its parent; a table must never keep a deleted
  // module, so make sure.
  if (parent_) parent_->children_.Remove(this);
  parent_ = nullptr;
  properties_.DeleteAll();
  for (int32_t i = groups_.GetCount() - 1; i >= 0; --i) {
    cGroup* group = static_cast<cGroup*>(groups_.Get(i));
    // Only the group's member table changes here; groups_ itself is cleared after the loop, so the
    // index stays valid.
    group->RemoveMember(this);
  }
  groups_.Clear();
  // The children outlive the module (a parent does not own them); they must not point back.
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    cModule* child = static_cast<cModule*>(children_.Get(i));
    // SetParent changes just the pointer, so a child in this table may already name another
    // parent; that pointer is left alone.
    if (child->parent_ == this) child->parent_ = nullptr;
  }
  children_.Clear();
}

// The caller must hold the table lock, because the module is missing from its tables between the
// removal and the adding back.
void cModule::Place(const cString& newName, bool intoParent) {
  cString wanted = newName;  // may alias name
  const cString before = name;
  // Remove stands first in the condition so that it runs even when intoParent is true; otherwise a
  // module already in the table would be added a second time.
  bool inParent = parent_ != nullptr && (parent_->children_.Remove(this) || intoParent);
  for (int32_t i = 0; i < groups_.GetCount(); ++i) {
    static_cast<cGroup*>(groups_.Get(i))->RemoveMember(this);
  }
  name = wanted;
  // Count up until no table that is to hold the module has the name already: making the name
  // unique in one table may make it collide in another. The module has left all of them above.
  auto takeFreeName = [this](cSearchableArray& table) {
    const cString free = table.FirstFreeName(name);
    if (cString::Equals(free, name)) return false;
    name = free;
    return true;
  };
  // Repeats until a whole pass changes nothing. Example: "Box1" is taken in the parent and becomes
  // "Box2"; a group holds "Box2", so it becomes "Box3"; the second pass finds "Box3" free in both
  // and the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    if (inParent && takeFreeName(parent_->children_)) changed = true;
    for (int32_t i = 0; i < groups_.GetCount(); ++i) {
      if (takeFreeName(static_cast<cGroup*>(groups_.Get(i))->GetMembers())) changed = true;
    }
  }
  // The tables are sorted by name, so the module goes back only once its name is final.
  if (inParent) parent_->children_.Add(this);
  for (int32_t i = 0; i < groups_.GetCount(); ++i) {
    static_cast<cGroup*>(groups_.Get(i))->AddMember(this);
  }
  // The module's tables hold it again by now, so an override can find it under the new name. The
  // override runs with the table lock still held.
  if (!cString::Equals(before, name)) OnRenamed();
}

void cModule::SetName(const cString& newName) {
  platform::ScopedLock lock(cInterpreter::TableLock());
  Place(newName, false);
}

void cModule::ExecuteCommand(cCommand* command) {}

void cModule::UpdateProperty(cProperty* property) {
  if (property->GetId() == 0) {
    property->SetText(name);
    return;
  }
  Log(cString("Cannot update property '") + property->GetDisplayName() +
          "'. Update not implemented.",
      3);
}

void cModule::CommitProperty(cProperty* property) {
  if (property->GetId() == 0) {
    // The name may be counted up on the way: writing "Box1" while a sibling has it can rename the
    // module to "Box2". The property text stays "Box1" until the next read refreshes it.
    SetName(property->GetText());
    return;
  }
  Log(cString("Cannot commit property '") + property->GetDisplayName() +
          "'. Commit not implemented.",
      3);
}

void cModule::AppendProperties(std::string& out, const std::string& indent, bool skipName) {
  const int32_t count = properties_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    cProperty* property = static_cast<cProperty*>(properties_.GetOrdered(i));
    // Properties tied to a field may hold an old value, so they are refreshed before being written
    // out.
    if (property->GetId() >= 0) UpdateProperty(property);
    if (skipName && cString::EqualsText(property->GetDisplayName(), "Name")) continue;
    if (property->IsLocked()) continue;
    if (property->IsString()) {
      out += indent;
      out += "sp \"";
      out += property->GetDisplayName().CStr();
      out += "\" \"";
      out += property->GetText().CStr();
      out += "\"\r\n";
    } else if (property->GetCount() > 0) {
      out += indent;
      out += "sp \"";
      out += property->GetDisplayName().CStr();
      out += '"';
      for (int32_t v = 0; v < property->GetCount(); ++v) {
        out += ' ';
        out += cString::FromFloat(property->GetValue(v), 0, 10).CStr();
      }
      out += "\r\n";
    }
  }
}

cString cModule::SaveProperties() {
  std::string out;
  AppendProperties(out, std::string(), false);
  return cString(out.c_str());
}

cString cModule::SaveScript(const cString& indent, bool recurse) {
  if (!saved_) return cString();
  std::string out;
  std::string in(indent.CStr());
  AppendProperties(out, in, true);
  if (recurse) {
    cString childIndent = indent + "\t";
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
      cModule* child = static_cast<cModule*>(children_.Get(i));
      if (cString::EqualsText(child->type_, "PARTICLEHOLDER") ||
          cString::EqualsText(child->type_, "CAMERA")) {
        continue;
      }
      // Leaving out a child leaves out its whole subtree too, since deeper modules are reached
      // only through the child's own SaveScript.
      if (child->IsInGroup("Helpers")) continue;
      // SaveScript would return empty text for this child, but the lines around it would still be
      // written, so the flag is checked here as well.
      if (!child->saved_) continue;
      out += "\r\n";
      out += in;
      out += "> \"";
      out += child->name.CStr();
      out += "\"\r\n";
      // This call is virtual, so a subclass can write its own lines inside the block.
      out += child->SaveScript(childIndent, true).CStr();
      out += in;
      out += "\t<\r\n\r\n";
    }
  }
  return cString(out.c_str());
}

void cModule::AttachTo(cModule* parent, const cString& newName) {
  // The rename still takes place among the old parent's children, so the name can be counted up
  // there and once more under the new parent.
  SetName(newName);
  AttachToParent(parent);
}

void cModule::AttachToParent(cModule* parent) {
  platform::ScopedLock lock(cInterpreter::TableLock());
  // With an unchanged parent nothing is removed here, as Place does that itself. A null parent
  // takes the module out of the tree but leaves its name and groups as they are.
  if (parent_ && parent_ != parent) parent_->children_.Remove(this);
  parent_ = parent;
  if (parent_) Place(name, true);
}

void cModule::RemoveChild(cModule* child) {
  if (!child) return;
  platform::ScopedLock lock(cInterpreter::TableLock());
  // A module outside the tree has no parent; a parent pointer kept here would dangle once the
  // former parent is deleted.
  if (children_.Remove(child) && child->parent_ == this) child->parent_ = nullptr;
}

cModule* cModule::FindChild(const cString& childName) const {
  return static_cast<cModule*>(children_.Find(childName));
}

cModule* cModule::GetChildAt(int32_t index) const {
  if (index < 0 || index >= children_.GetCount()) return nullptr;
  return static_cast<cModule*>(children_.Get(index));
}

// Names are unique only within one table, so several descendants may match; the first one met
// wins, and a match deep under an early child comes before a later direct child.
cModule* cModule::FindDescendant(const cString& wanted) {
  if (cString::Equals(name, wanted)) return this;
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (cModule* found = static_cast<cModule*>(children_.Get(i))->FindDescendant(wanted)) {
      return found;
    }
  }
  return nullptr;
}

// Checks the direct children first and goes deeper only when none of them matches. The comparison
// is by pointer, so names play no part.
bool cModule::IsAncestorOf(const cModule* module) const {
  if (!module) return false;
  for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
    if (children_.Get(i) == module) return true;
  }
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (static_cast<const cModule*>(children_.Get(i))->IsAncestorOf(module)) return true;
  }
  return false;
}

// The cursor is one per module, so a nested walk over the same module's children moves the outer
// walk too. Once past the end, further calls return null until a restart.
cModule* cModule::GetChild(bool restart) {
  if (restart) {
    childCursor_ = 0;
  } else {
    ++childCursor_;
  }
  return GetChildAt(childCursor_);
}

void cModule::SortChildrenByKey() {
  children_.SortOrder();
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    static_cast<cModule*>(children_.Get(i))->SortChildrenByKey();
  }
}

// Built from the module upwards, each ancestor put in front. For "Box" in "World" in "App" with
// separator "/", a null stop gives "App/World/Box" and a stop at "App" gives "World/Box". A stop
// that is no ancestor has no effect.
cString cModule::GetPathName(const cModule* stopAncestor, const cString& separator) const {
  cString path = name;
  for (const cModule* p = parent_; p && p != stopAncestor; p = p->parent_) {
    path = p->name + separator + path;
  }
  return path;
}

// --- properties ---

void cModule::RegisterProperty(const cString& propertyName, int32_t id, float firstValue,
                               int32_t orderKey) {
  if (properties_.Find(propertyName)) {
    Log(cString("Cannot register property '") + propertyName + "'. Name already exists.", 3);
    return;
  }
  cProperty* property = new cProperty(false);
  if (!property) return;
  // The table finds entries by this name, so it must be set before Add; messages and saved lines
  // use the display name.
  property->name = propertyName;
  property->SetDisplayNameAndId(propertyName, id);
  property->SetValue(firstValue, 0);
  property->SetKey(orderKey);
  properties_.Add(property);
}

void cModule::RegisterStringProperty(const cString& propertyName, int32_t id,
                                     const cString& defaultText, int32_t orderKey) {
  if (properties_.Find(propertyName)) {
    Log(cString("Cannot register property '") + propertyName + "'. Name already exists.", 3);
    return;
  }
  cProperty* property = new cProperty(true);
  if (!property) return;
  property->name = propertyName;
  property->SetDisplayNameAndId(propertyName, id);
  property->SetText(defaultText);
  property->SetKey(orderKey);
  properties_.Add(property);
}

cProperty* cModule::FindProperty(const cString& propertyName) const {
  return static_cast<cProperty*>(properties_.Find(propertyName));
}

bool cModule::HasProperty(const cString& propertyName) const {
  return FindProperty(propertyName) != nullptr;
}

bool cModule::HasStringProperty(const cString& propertyName) const {
  cProperty* property = FindProperty(propertyName);
  return property && property->IsString();
}

float cModule::GetProperty(const cString& propertyName, int32_t index) {
  cProperty* property = FindProperty(propertyName);
  if (!property) {
    Log(cString("Cannot get property '") + propertyName + "'. Property not found.", 2);
    return 0.0f;
  }
  if (property->GetId() >= 0) UpdateProperty(property);
  return property->GetValue(index);
}

void cModule::SetProperty(const cString& propertyName, float value, int32_t index) {
  cProperty* property = FindProperty(propertyName);
  if (!property) {
    Log(cString("Cannot set property '") + propertyName + "'. Property not found.", 2);
    return;
  }
  // Stored before the commit, because CommitProperty receives the whole property and reads from
  // it. With values 1, 2, 3, writing 5 at index 1 hands over 1, 5, 3.
  property->SetValue(value, index);
  if (property->GetId() >= 0 && !property->IsLocked()) CommitProperty(property);
}

cString cModule::GetStringProperty(const cString& propertyName) {
  cProperty* property = FindProperty(propertyName);
  if (!property || !property->IsString()) {
    Log(cString("Cannot get string property '") + propertyName + "'. Property not found.", 2);
    return cString();
  }
  if (property->GetId() >= 0) UpdateProperty(property);
  return property->GetText();
}

void cModule::SetStringProperty(const cString& propertyName, const cString& text) {
  cProperty* property = FindProperty(propertyName);
  if (!property || !property->IsString()) {
    Log(cString("Cannot set string property '") + propertyName + "'. Property not found.", 2);
    return;
  }
  property->SetText(text);
  // A locked "Name" stores the new text without renaming the module, and the next read replaces
  // that text with the real name.
  if (property->GetId() >= 0 && !property->IsLocked()) CommitProperty(property);
}

void cModule::LockProperty(const cString& propertyName) {
  cProperty* property = FindProperty(propertyName);
  if (!property) {
    Log(cString("Cannot lock property '") + propertyName + "'. Property not found.", 2);
    return;
  }
  property->Lock();
}

// --- groups ---

cGroup* cModule::JoinGroup(const cString& groupName) {
  platform::ScopedLock lock(cInterpreter::TableLock());
  // A second join returns the group already held and does not place the module again.
  if (cGroup* held = static_cast<cGroup*>(groups_.Find(groupName))) return held;
  cInterpreter* interpreter = GetInterpreter();
  if (!interpreter) {
    Log(cString("Cannot join group '") + groupName + "'. No interpreter.", 3);
    return nullptr;
  }
  cGroup* group = interpreter->GetGroup(groupName);
  if (!group) return nullptr;
  // Must come before Place, which adds the module to the member table of each group listed in
  // groups_.
  groups_.Add(group);
  // Joining may count the name up to make it unique among the members; the module is re-placed
  // everywhere so that its parent's table stays sorted under the new name.
  Place(name, false);
  return group;
}

void cModule::LeaveGroup(const cString& groupName) {
  platform::ScopedLock lock(cInterpreter::TableLock());
  cGroup* group = static_cast<cGroup*>(groups_.Find(groupName));
  if (!group) return;
  // Both sides of the membership are undone; the module keeps any number its name gained on
  // joining.
  group->RemoveMember(this);
  groups_.Remove(group);
}

bool cModule::IsInGroup(const cString& groupName) const { return groups_.Find(groupName) != nullptr; }

void cModule::ForgetGroup(cGroup* group) { groups_.Remove(group); }

// --- scripts and log ---

void cModule::Log(const cString& message, int32_t level) const { ::Log(message, level, name, type_); }

bool cModule::Execute(const cString& text) {
  cInterpreter* interpreter = GetInterpreter();
  return interpreter ? interpreter->Execute(this, text) : false;
}

void cModule::RunScript(const cString& scriptName) {
  if (cInterpreter* interpreter = GetInterpreter()) interpreter->RunScript(scriptName, this);
}
