// Modules: everything a script can name. A module has a name, an upper-case class id that selects
// the script commands registered for its class, a place in the module tree (one parent, a table
// of children sorted by name), a table of typed properties that scripts and the program read and
// write by name, and memberships in named groups. The application object is the root of the tree.
//
//   RegisterProperty("Speed", kSpeedId, 1.0f, 10);   // in the constructor
//   SetProperty("Speed", 2.0f, 0);                     // CommitProperty(kSpeedId) copies it in
//   float s = GetProperty("Speed", 0);                 // UpdateProperty(kSpeedId) refreshes it
//
// A module stays findable however it is renamed: a rename (SetName, the "Name" property, a join
// that makes the name unique within a group) takes the module out of every table that holds it
// (its parent's child table, the member tables of its groups) and puts it back under a name that
// is free in all of them. A parent does not own its children; deleting a module takes it out of
// its parent's table and its groups and unhooks its children.
#pragma once
#include <cstdint>
#include <string>

#include "base/cSearchableArray.h"
#include "base/cSortable.h"
#include "base/cString.h"
#include "core/cEventHandler.h"
#include "core/cProperty.h"
#include "core/cWorker.h"

class cCommand;
class cModule;

// A named set of modules. Groups belong to the interpreter (cInterpreter::GetGroup creates them on
// first use); membership is driven from the module side (cModule::JoinGroup, LeaveGroup).
class cGroup : public cSearchable {
 public:
  QV_POOLED("cGroup")

  cGroup() = default;
  ~cGroup() override = default;  // the members are not deleted

  // The member table makes a taken name unique by counting up its trailing number.
  void AddMember(cModule* module);
  // By identity, also after a rename behind the table's back.
  void RemoveMember(cModule* module);
  cSearchableArray& GetMembers() { return members_; }
  int32_t GetMemberCount() const { return members_.GetCount(); }
  cModule* GetMember(int32_t index) const;

 private:
  cSearchableArray members_;
};

class cModule : public cSearchable {
 public:
  QV_POOLED("cModule")

  cModule();
  ~cModule() override;

  // Renames and keeps every table that holds the module sorted (see the top of this file).
  void SetName(const cString& newName) override;
  // Runs a command registered for this class; the command carries the registered id and the
  // parsed arguments (the line's own, then the registered defaults). Does nothing here.
  virtual void ExecuteCommand(cCommand* command);
  // Refreshes a property from the module's field before it is read. Here: id 0 ("Name").
  virtual void UpdateProperty(cProperty* property);
  // Applies a written property to the module. Here: id 0 renames.
  virtual void CommitProperty(cProperty* property);
  // The properties as "sp" lines without indent, "Name" included.
  virtual cString SaveProperties();
  // The properties as "sp" lines and, with recurse, a block per saved child (entered with ">",
  // one tab deeper, left with "<"). Empty when the module is not saved.
  virtual cString SaveScript(const cString& indent, bool recurse);

  // Tree. AttachTo renames (virtually) and then places the module under parent; a module is never
  // held by two parents' tables, so a former parent lets go of it first.
  void AttachTo(cModule* parent, const cString& newName);
  void AttachToParent(cModule* parent);
  // Takes the child out of this module's table and out of the tree (its parent becomes null);
  // the child is not deleted.
  void RemoveChild(cModule* child);
  cModule* FindChild(const cString& childName) const;
  // The same search; callers treat the result as a scene body.
  cModule* FindChildBody(const cString& childName) const { return FindChild(childName); }
  // This module when its name matches, else depth first through the children in name order.
  cModule* FindDescendant(const cString& wanted);
  bool IsAncestorOf(const cModule* module) const;
  // restart: back to the first child; otherwise the next one. Null past the end.
  cModule* GetChild(bool restart);
  int32_t GetChildCount() const { return children_.GetCount(); }
  cModule* GetChildAt(int32_t index) const;
  cSearchableArray& GetChildren() { return children_; }
  // Sorts the key-order list of the child tables (descending keys), in the whole subtree.
  void SortChildrenByKey();
  // Ancestors' names, each followed by separator, then the module's name; the walk stops before
  // stopAncestor (null: includes the root).
  cString GetPathName(const cModule* stopAncestor, const cString& separator) const;

  const cString& GetType() const { return type_; }
  void SetType(const cString& type) { type_ = type; }
  cModule* GetParent() const { return parent_; }
  void SetParent(cModule* parent) { parent_ = parent; }
  bool GetSaved() const { return saved_; }
  void SetSaved(bool saved) { saved_ = saved; }

  // Properties, found by exact name. Registering a name twice keeps the first registration.
  void RegisterProperty(const cString& propertyName, int32_t id, float firstValue, int32_t orderKey);
  void RegisterStringProperty(const cString& propertyName, int32_t id, const cString& defaultText,
                              int32_t orderKey);
  bool HasProperty(const cString& propertyName) const;
  bool HasStringProperty(const cString& propertyName) const;
  // A numeric read of a text property answers 0.0; numeric writes to it are stored and unused.
  float GetProperty(const cString& propertyName, int32_t index = 0);
  void SetProperty(const cString& propertyName, float value, int32_t index = 0);
  cString GetStringProperty(const cString& propertyName);
  void SetStringProperty(const cString& propertyName, const cString& text);
  void LockProperty(const cString& propertyName);
  cProperty* FindProperty(const cString& propertyName) const;
  cSearchableArray& GetProperties() { return properties_; }

  // Groups (cGroup, owned by the interpreter).
  cGroup* JoinGroup(const cString& groupName);
  void LeaveGroup(const cString& groupName);
  bool IsInGroup(const cString& groupName) const;
  cSearchableArray& GetGroups() { return groups_; }

  // The global Log with this module's name and class id.
  void Log(const cString& message, int32_t level) const;
  // One script line, or a script file (name without ".zsc"), with this module as context.
  bool Execute(const cString& text);
  void RunScript(const cString& scriptName);

  // The interpreter lets go of a group it deletes (shutdown order does not keep modules from
  // outliving it).
  void ForgetGroup(cGroup* group);

 protected:
  // Called after every change of the name, however it came (SetName, a join, an attach that
  // counted it up), for subclasses whose own tables hold the module by name.
  virtual void OnRenamed() {}

 private:
  // Re-places the module in its parent's table and its groups' member tables under newName,
  // counted up until it is free in all of them. Only tables that held the module take it back;
  // intoParent also places a module that its parent's table does not hold yet.
  void Place(const cString& newName, bool intoParent);
  // Writes the property lines in save order; skipName leaves out "Name".
  void AppendProperties(std::string& out, const std::string& indent, bool skipName);

  cString type_ = "UNKNOWN";
  cSearchableArray children_;
  cSearchableArray properties_;  // owned
  cModule* parent_ = nullptr;
  int32_t childCursor_ = 0;
  cSearchableArray groups_;  // of cGroup*, not owned
  bool saved_ = true;
};
