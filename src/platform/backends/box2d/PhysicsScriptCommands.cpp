// Play-script commands for physics scenes:
//   expect position PATH X Y [TOLERANCE]   the object's world x, y (default tolerance 0.05)
//   expect particles PATH N                live particles of the FluidSpawner2D on PATH
//   expect gravity X Y                     the 2D world's gravity
//   setting KEY "value"                    sets a deployment setting for the rest of the run
//   touch-queue ID PHASE X Y               queues a touch without running a frame, so
//                                          several fingers can change in one frame
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/core/Engine.h"
#include "platform/core/WorldTransform.h"
#include "platform/backends/box2d/FluidSpawner2D.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"
#include "platform/script/Script.h"

namespace horror {

namespace {

// The handlers dereference this result without testing it, so an argument they read as a number
// must first have passed the command's checker, the last entry in its registration.
std::optional<double> num(const std::string& s) { return scriptNumber(s); }
// Makes a checker for the arguments from index `first` on: 1 leaves out a leading PATH, 0 starts
// with the first argument.
std::function<std::optional<std::string>(const ScriptLine&)> numbersFrom(std::size_t first) {
  return scriptNumbersFrom(first);
}

// For messages only; comparisons use the unrounded values. Gravity -9.8102 against an expected
// -9.81 fails, yet both print as -9.810.
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

const std::map<std::string, TouchPhase> kPhases{{"began", TouchPhase::Began},
                                                {"moved", TouchPhase::Moved},
                                                {"stationary", TouchPhase::Stationary},
                                                {"ended", TouchPhase::Ended}};

// Initialising this constant runs the lambda, which registers the commands without a call from
// elsewhere. Everything here has internal linkage, so in a static library the linker must be told
// to keep the object file.
[[maybe_unused]] const bool registered = [] {
  auto& r = ScriptCommands::global();
  // The two numbers are the fewest and the most arguments, 3 and 4 here because TOLERANCE may be
  // left out. A handler answers nullopt when the step passes and the failure text otherwise.
  r.add({"expect position", 3, 4, "expect position PATH X Y [TOLERANCE]",
         [](ScriptHost& h, const ScriptLine& l) -> StepResult {
           GameObject* o = h.engine().findAny(l.args[0]);
           if (!o) return "no object \"" + l.args[0] + "\"";
           Vec3 p = worldPosition(*o);
           double tol = l.args.size() > 3 ? *num(l.args[3]) : 0.05;
           double x = *num(l.args[1]), y = *num(l.args[2]);
           // Each axis is tested on its own, so the tolerance is a square: at 0.05, an object off
           // by 0.04 on both axes passes although it is about 0.057 away.
           if (std::fabs(p.x - x) > tol || std::fabs(p.y - y) > tol)
             return "\"" + l.args[0] + "\" is at (" + fmt(p.x) + ", " + fmt(p.y) + "), expected (" + fmt(x) + ", " +
                    fmt(y) + ")";
           return std::nullopt;
         },
         numbersFrom(1)});
  r.add({"expect particles", 2, 2, "expect particles PATH N",
         [](ScriptHost& h, const ScriptLine& l) -> StepResult {
           GameObject* o = h.engine().findAny(l.args[0]);
           auto* f = o ? o->getComponent<FluidSpawner2D>() : nullptr;
           if (!f) return "no fluid spawner on \"" + l.args[0] + "\"";
           // The cast drops a fraction, so an N of 2.9 is compared as 2.
           if (f->particleCount() != static_cast<int>(*num(l.args[1])))
             return "\"" + l.args[0] + "\" has " + std::to_string(f->particleCount()) + " particles, expected " +
                    l.args[1];
           return std::nullopt;
         },
         numbersFrom(1)});
  r.add({"expect gravity", 2, 2, "expect gravity X Y",
         [](ScriptHost& h, const ScriptLine& l) -> StepResult {
           // Uses find, not of, so that a check does not add a physics world to the engine.
           // Without one it compares with the default, the gravity a new world starts with.
           PhysicsWorld2D* w = PhysicsWorld2D::find(h.engine());
           Vec2 g = w ? w->gravity() : PhysicsWorld2D::kDefaultGravity;
           double x = *num(l.args[0]), y = *num(l.args[1]);
           // The world stores floats, and -9.81f differs slightly from the double -9.81, so an
           // exact comparison would fail.
           if (std::fabs(g.x - x) > 1e-4 || std::fabs(g.y - y) > 1e-4)
             return "gravity is (" + fmt(g.x) + ", " + fmt(g.y) + "), expected (" + fmt(x) + ", " + fmt(y) + ")";
           return std::nullopt;
         },
         numbersFrom(0)});
  r.add({"touch-queue", 4, 4, "touch-queue ID began|moved|stationary|ended X Y   (no frame runs)",
         [](ScriptHost& h, const ScriptLine& l) -> StepResult {
           h.engine().input().queueTouch(Touch{static_cast<int>(*num(l.args[0])),
                                               Vec2{static_cast<float>(*num(l.args[2])),
                                                    static_cast<float>(*num(l.args[3]))},
                                               kPhases.at(l.args[1])});
           return std::nullopt;
         },
         [](const ScriptLine& l) -> std::optional<std::string> {
           // The handler looks the phase up with at(), which throws on an unknown word, so the
           // word is tested here.
           if (!kPhases.count(l.args[1])) return "unknown touch phase \"" + l.args[1] + "\"";
           for (std::size_t i : {0u, 2u, 3u})
             if (!num(l.args[i])) return "\"" + l.args[i] + "\" is not a number";
           return std::nullopt;
         }});
  r.add({"setting", 2, 2, "setting KEY \"value\"   (a deployment setting, e.g. captures_dir)",
         [](ScriptHost& h, const ScriptLine& l) -> StepResult {
           // Key and value are both taken as text, so this command has no checker.
           h.engine().settings().set(l.args[0], l.args[1]);
           return std::nullopt;
         }});
  return true;
}();

}  // namespace

}  // namespace horror
