// The base of every component. Lifecycle, in this order (tested in
// tests/platform/LifecycleTest.cpp):
//
//   onCreate   once, the first time its object is active in the hierarchy
//              (at scene load for objects that start active), for all components
//              of the object before any of them is enabled
//   onEnable   each time the component becomes live (object active and component enabled)
//   onStart    once, in the start phase of the frame before its first onUpdate
//   onUpdate   every frame while live;  onLateUpdate  after all per-frame work
//   onDisable  each time it stops being live; every routine of its object ends then
//   onDestroy  once, at the end of the frame in which its object was destroyed
//              (or when its scene is unloaded), if onCreate had run
//
// Input and physics hooks: onTap (a tap or click on its object), onContactEnter and
// onContactStay (2D or 3D, solid or trigger; delivered in the fixed physics step).
// Reactivation calls onEnable again, never onCreate or onStart.
#pragma once

#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace horror {

class Engine;
class GameObject;
struct TypeInfo;
class DumpWriter;

struct Contact {
  enum class Dimension { Two, Three } dimension = Dimension::Two;
  bool trigger = false;  // the other shape (or this one) is a trigger
  ObjectRef other;       // the object touched
};

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Engine& engine() const;
  const TypeInfo* type() const { return type_; }
  const std::string& typeName() const;

  // Per-component switch (besides the object's active flag). A disabled component
  // gets no updates; its routines go on, as they belong to the object.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isLive() const;  // created, enabled and its object active in the hierarchy

  // Routines run on this component's object.
  RoutineId startRoutine(Routine r);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  bool isRoutineRunning(RoutineId id) const;

  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onFixedUpdate() {}  // once per 0.02 s physics step, before its contacts
  virtual void onTap() {}
  // Controls that take taps (buttons, fields, the dialogue box) answer true; a tap on a
  // child of theirs (a button's label) bubbles up to the nearest such object.
  virtual bool acceptsTap() const { return false; }
  // Controls that cover the canvas where they are drawn answer true, so that a tap
  // there reaches them (or their parent) rather than the world behind.
  virtual bool blocksTap() const { return false; }
  virtual void onContactEnter(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onDestroy() {}

  // Screen dump: visible controls describe themselves (text, state, rectangle).
  virtual void dump(DumpWriter&) const {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Registry;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;       // onEnable delivered and not yet onDisable
  bool destroyed_ = false;
};

}  // namespace horror
