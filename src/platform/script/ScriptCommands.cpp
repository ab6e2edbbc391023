// The built-in play-script commands. Commands that give input (tap, type, submit,
// key, touch, advance, choose) act and then run one frame, so the next line sees
// their effect; so do the sensor commands (gps, accel, gyro ...), through the
// runner (`playsFrame`); `wait` and `frames` run frames; expectations run none.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/ScreenDump.h"
#include "platform/components/Camera.h"
#include "platform/simulated/ScriptedSensors.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/components/flowchart/SayDialog.h"
#include "platform/script/Script.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"
#include "platform/components/ui/Toggle.h"

namespace horror {

namespace {

// These three wrappers return an empty optional when the text does not parse. The check functions
// below test for that, while the run functions dereference the result untested, so an argument
// read with `*number(...)` needs a check that covers its position.
std::optional<double> number(const std::string& s) { return scriptNumber(s); }
std::optional<long long> integer(const std::string& s) { return scriptInteger(s); }
std::optional<bool> boolean(const std::string& s) { return scriptBool(s); }

// Checks that the arguments at the given positions are numbers.
std::function<std::optional<std::string>(const ScriptLine&)> numbersAt(std::vector<std::size_t> at) {
  // The positions are captured by value because the returned function outlives this call. A
  // position past the last argument passes, so an optional argument may be left out; the first bad
  // one gives the message.
  return [at](const ScriptLine& l) -> std::optional<std::string> {
    for (auto i : at)
      if (i < l.args.size() && !number(l.args[i])) return "\"" + l.args[i] + "\" is not a number";
    return std::nullopt;
  };
}

// Like numbersAt, but for one position: a missing argument passes, and a present one must parse as
// a boolean before a run function dereferences it.
std::function<std::optional<std::string>(const ScriptLine&)> booleanAt(std::size_t i) {
  return [i](const ScriptLine& l) -> std::optional<std::string> {
    if (i < l.args.size() && !boolean(l.args[i])) return "\"" + l.args[i] + "\" is not true or false";
    return std::nullopt;
  };
}

// Stops early once the engine is asked to quit, so fewer than `n` frames may run. Zero or a
// negative count runs none.
void runFrames(Engine& e, long long n) {
  for (long long i = 0; i < n && !e.quitRequested(); ++i) e.step();
}

GameObject* object(Engine& e, const std::string& path) { return e.findAny(path); }

// An empty result means success and a string is the failure message. `out` is written in both
// cases and is null on failure, so callers return the message before touching it. Success does not
// mean the object is active; `tap` tests that itself.
StepResult needObject(Engine& e, const std::string& path, GameObject*& out) {
  out = object(e, path);
  if (!out) return "no object \"" + path + "\" (scene " + e.activeSceneName() + ")";
  return std::nullopt;
}

// A tap without a finger stands for a whole touch; no screen makes one while a finger
// is held, so the script says which other finger taps.
StepResult heldFinger(Engine& e) {
  // A negative number means that no finger is down. With finger 1 held, the message proposes
  // finger 2 for the tap, or `touch 1 ended X Y` to lift the first.
  int held = e.input().anyFingerDown();
  if (held < 0) return std::nullopt;
  std::string n = std::to_string(held), other = std::to_string(held + 1);
  return "finger " + n + " is held: tap with another finger (tapat X Y finger " + other + ") or lift it first (touch " + n +
         " ended X Y)";
}

// With a path, only that object and its children are searched and there is no fallback, so a
// mistyped path gives null instead of some other flowchart. Without one, the object named
// "Flowchart" is tried first, then the roots in order, and the first hit wins.
Flowchart* flowchart(Engine& e, const std::string& path) {
  if (!path.empty()) {
    GameObject* o = e.findAny(path);
    return o ? o->getComponentInChildren<Flowchart>() : nullptr;
  }
  // Only the object's own component counts here. If it has none, the search goes on through the
  // roots below.
  if (GameObject* o = e.findAny("Flowchart"))
    if (auto* f = o->getComponent<Flowchart>()) return f;
  for (auto* r : e.roots())
    if (auto* f = r->getComponentInChildren<Flowchart>()) return f;
  return nullptr;
}

// The text an object shows: its label, its input field, or its button's label.
std::optional<std::string> shownText(GameObject& o) {
  if (auto* t = o.getComponent<Text>()) return t->text;
  // The field is asked before the children, so what it holds wins over a Text placed beneath it.
  if (auto* f = o.getComponent<InputField>()) return f->text;
  if (auto* t = o.getComponentInChildren<Text>()) return t->text;
  return std::nullopt;
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Walks the scene depth first with its own stack. The last root and the last child are popped
// first, so the result is not in scene order. The pointers are borrowed from the scene; callers
// use them before they run another frame.
std::vector<InputField*> liveFields(Engine& e) {
  std::vector<InputField*> out;
  std::vector<GameObject*> stack = e.roots();
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    // Skips the whole subtree: nothing below an inactive object is active in the hierarchy.
    if (!o->activeInHierarchy()) continue;
    if (auto* f = o->getComponent<InputField>(); f && f->isLive()) out.push_back(f);
    for (auto& c : o->children()) stack.push_back(c.get());
  }
  return out;
}

void add(ScriptCommandInfo info) { ScriptCommands::global().add(std::move(info)); }

// The lambda runs once while the program's statics are initialised and fills the global command
// table; the bool only gives it something to initialise. Each entry holds the name, the least and
// greatest argument count, the usage text, the run function, then optionally a check and the flag
// that has the runner play a frame afterwards. In a two-word name such as "expect text", `args[0]`
// is the word after both.
[[maybe_unused]] const bool registered = [] {
  add({"wait", 1, 1, "wait SECONDS",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         Engine& e = h.engine();
         double s = *number(l.args[0]);
         // With a virtual clock a frame lasts exactly its delta; otherwise a sixtieth of a second
         // is assumed.
         double dt = e.clock().mode() == Clock::Mode::Virtual ? e.clock().virtualDelta() : 1.0 / 60.0;
         // Rounds up so that at least the asked time passes. At 1/60 s per frame, 0.51 s is 30.6
         // frames and runs 31. The small margin keeps 0.5 s at 30 frames when the division lands a
         // hair above 30.
         runFrames(e, static_cast<long long>(std::ceil(s / dt - 1e-9)));
         return std::nullopt;
       },
       numbersAt({0})});
  add({"live", 1, 3, "live SECONDS [PATH \"text\"]",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         // Frames at the wall clock's pace, so that a peer outside the run (a server, a
         // browser) sees the run go on and can answer; with PATH, until it shows the text.
         Engine& e = h.engine();
         const double s = *number(l.args[0]);
         const double dt = e.clock().mode() == Clock::Mode::Virtual ? e.clock().virtualDelta() : 1.0 / 60.0;
         // The steady clock is used because it does not jump when the system time is set.
         const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
         // Looks the object up anew on each call, since frames run in between may create or remove
         // it. It reads the second and third arguments, so it may be called only when all three
         // are present; both uses test the count first.
         auto shows = [&]() -> bool {
           GameObject* o = e.find(l.args[1]);
           auto t = o ? shownText(*o) : std::nullopt;
           return t && *t == l.args[2];
         };
         while (std::chrono::steady_clock::now() < end) {
           // Tested before the frame, so a text that is already there ends the step without
           // running one.
           if (l.args.size() == 3 && shows()) return std::nullopt;
           runFrames(e, 1);
           // The sleep comes on top of the time the frame itself took, so the run goes somewhat
           // slower than the wall clock, not faster.
           std::this_thread::sleep_for(std::chrono::duration<double>(dt));
         }
         // Tests once more after the deadline, to catch a text that the last frame brought up.
         if (l.args.size() == 3 && !shows())
           return quote(l.args[1]) + " did not show " + quote(l.args[2]) + " within " + l.args[0] + " s";
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (!number(l.args[0])) return "\"" + l.args[0] + "\" is not a number";
         // The argument range of 1 to 3 lets two through, so the half-given form has to be refused
         // here.
         if (l.args.size() == 2) return std::string("live SECONDS PATH needs the text too");
         return std::nullopt;
       }});
  add({"frames", 1, 1, "frames N",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         runFrames(h.engine(), *integer(l.args[0]));
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         // Zero is accepted and runs no frame. The integer test comes first, because the second
         // half dereferences the result.
         if (!integer(l.args[0]) || *integer(l.args[0]) < 0) return "\"" + l.args[0] + "\" is not a frame count";
         return std::nullopt;
       }});
  add({"tap", 1, 1, "tap PATH",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         Engine& e = h.engine();
         if (auto err = heldFinger(e)) return err;
         GameObject* o;
         if (auto err = needObject(e, l.args[0], o)) return err;
         // needObject may hand back an inactive object; tapping one is reported as a failed step
         // instead of being queued.
         if (!o->activeInHierarchy()) return quote(l.args[0]) + " is not active";
         // The tap is only queued here, as a reference to the object; the frame that follows
         // carries it out.
         e.input().queueTap(o->ref());
         runFrames(e, 1);
         return std::nullopt;
       }});
  add({"tapat", 2, 4,
       "tapat X Y [finger N]   (canvas pixels: the control there, else the 3D, else the 2D object under it; "
       "finger N goes down there and lifts a frame later, while other fingers are held)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         Engine& e = h.engine();
         Vec2 at{static_cast<float>(*number(l.args[0])), static_cast<float>(*number(l.args[1]))};
         int finger = -1;
         if (l.args.size() == 4) {
           finger = static_cast<int>(*integer(l.args[3]));
           // A finger that is down cannot go down again, so the script has to lift it first. Other
           // fingers may stay held, which is the purpose of this form.
           if (e.input().fingerDown(finger))
             return "finger " + l.args[3] + " is already down (touch " + l.args[3] + " ended X Y lifts it)";
           // The point is given in canvas pixels, while a touch carries screen coordinates, hence
           // the conversion. The frame after it lets the scene see the finger down before it
           // lifts.
           e.input().queueTouch(Touch{finger, canvasToScreen(e, at), TouchPhase::Began});
           runFrames(e, 1);
           // No frame runs here: the lift is played by the single frame at the end, together with
           // the tap.
           e.input().queueTouch(Touch{finger, canvasToScreen(e, at), TouchPhase::Ended});
         } else if (auto err = heldFinger(e)) {
           return err;
         }
         // As on the phone, the keyboard leaves the field; a tap on one focuses it.
         for (InputField* f : liveFields(e)) f->unfocus();
         // Queued after the fields have lost their focus. In the other order nothing would change
         // before the frame, but this way a field that gains focus in it keeps it, and `type`
         // without a path finds that field.
         e.input().queueTapAt(at);
         runFrames(e, 1);
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (auto err = numbersAt({0, 1})(l)) return err;
         // Three arguments are always incomplete: `tapat 100 200 finger 2` has four, with the word
         // "finger" third and its number last.
         if (l.args.size() == 3 || (l.args.size() == 4 && l.args[2] != "finger"))
           return std::string("tapat X Y takes \"finger N\" after the point, or nothing");
         // Finger numbers start at 1 here, so the run function can convert the argument without
         // testing it.
         if (l.args.size() == 4 && (!integer(l.args[3]) || *integer(l.args[3]) < 1))
           return "\"" + l.args[3] + "\" is not a finger (1, 2, ...)";
         return std::nullopt;
       }});
  add({"type", 1, 2, "type [PATH] \"text\"   (without PATH: into the field a tapat focused)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         Engine& e = h.engine();
         InputField* f = nullptr;
         std::string name;
         // Two arguments name the field by path; one argument goes to the field that has the
         // focus.
         if (l.args.size() == 2) {
           GameObject* o;
           if (auto err = needObject(e, l.args[0], o)) return err;
           f = o->getComponent<InputField>();
           if (!f) return quote(l.args[0]) + " has no input field";
           name = quote(l.args[0]);
         } else {
           // Searches live fields only, and takes the first focused one in the order liveFields
           // returns.
           for (InputField* c : liveFields(e))
             if (c->focused() && !f) f = c;
           if (!f) return std::string("no field has the keyboard (tapat one first)");
           name = quote(f->gameObject().path());
         }
         // A field named by path has not been tested for being live yet, unlike one that came from
         // liveFields.
         if (!f->isLive() || !f->interactable) return name + " cannot be typed into now";
         // The text is the last argument in both forms.
         f->setText(l.args.back());
         runFrames(e, 1);
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         // A lone argument must be quoted, so that `type Some/Path` with its text forgotten is
         // refused instead of typing the path. The size is tested before the first entry is read.
         if (l.args.size() == 1 && !(l.quoted.size() > 0 && l.quoted[0])) return std::string("type takes a quoted text");
         return std::nullopt;
       }});
  add({"submit", 1, 1, "submit PATH",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         Engine& e = h.engine();
         GameObject* o;
         if (auto err = needObject(e, l.args[0], o)) return err;
         auto* f = o->getComponent<InputField>();
         if (!f) return quote(l.args[0]) + " has no input field";
         f->submit();
         runFrames(e, 1);
         return std::nullopt;
       }});
  add({"gps", 2, 3, "gps LAT LON [ACCURACY]",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         // The cast gives null when the engine runs with another location backend. The step then
         // fails with a message; the other sensor commands guard themselves the same way.
         auto* loc = dynamic_cast<ScriptedLocation*>(&h.engine().location());
         if (!loc) return std::string("the location service is not scripted");
         // The fix is stamped with the engine's own clock, not the wall clock. Without a third
         // argument the accuracy is 0.
         loc->setFix(static_cast<float>(*number(l.args[0])), static_cast<float>(*number(l.args[1])),
                     h.engine().clock().time(), l.args.size() > 2 ? static_cast<float>(*number(l.args[2])) : 0.0f);
         return std::nullopt;
       },
       scriptNumbersFrom(0), true});
  add({"gps-user", 1, 1, "gps-user true|false   (the user allows location access)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto* loc = dynamic_cast<ScriptedLocation*>(&h.engine().location());
         if (!loc) return std::string("the location service is not scripted");
         loc->setEnabledByUser(*boolean(l.args[0]));
         return std::nullopt;
       },
       booleanAt(0), true});
  add({"gps-startup", 1, 1, "gps-startup SECONDS|never|fail",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto* loc = dynamic_cast<ScriptedLocation*>(&h.engine().location());
         if (!loc) return std::string("the location service is not scripted");
         // Maps the two words onto setStartup's arguments: "never" is -1, "fail" is 0 with the
         // failure flag, and a number is passed on as seconds.
         if (l.args[0] == "never") loc->setStartup(-1);
         else if (l.args[0] == "fail") loc->setStartup(0, true);
         else loc->setStartup(*number(l.args[0]));
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (l.args[0] != "never" && l.args[0] != "fail" && !number(l.args[0])) return "\"" + l.args[0] + "\"?";
         return std::nullopt;
       }, true});
  add({"accel", 3, 3, "accel X Y Z",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto* a = dynamic_cast<ScriptedAccelerometer*>(&h.engine().accelerometer());
         if (!a) return std::string("the accelerometer is not scripted");
         a->set(Vec3{static_cast<float>(*number(l.args[0])), static_cast<float>(*number(l.args[1])),
                     static_cast<float>(*number(l.args[2]))});
         return std::nullopt;
       },
       numbersAt({0, 1, 2}), true});
  add({"gyro", 4, 4, "gyro X Y Z W",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto* g = dynamic_cast<ScriptedGyroscope*>(&h.engine().gyroscope());
         if (!g) return std::string("the gyroscope is not scripted");
         g->setAttitude(Quat{static_cast<float>(*number(l.args[0])), static_cast<float>(*number(l.args[1])),
                             static_cast<float>(*number(l.args[2])), static_cast<float>(*number(l.args[3]))});
         return std::nullopt;
       },
       numbersAt({0, 1, 2, 3}), true});
  add({"gyro-present", 1, 1, "gyro-present true|false",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto* g = dynamic_cast<ScriptedGyroscope*>(&h.engine().gyroscope());
         if (!g) return std::string("the gyroscope is not scripted");
         g->setSupported(*boolean(l.args[0]));
         return std::nullopt;
       },
       booleanAt(0), true});
  add({"touch", 4, 4, "touch ID began|moved|stationary|ended X Y",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         // `at` throws for an unknown word, so the check below must accept exactly these four
         // names; a new phase has to be added in both places.
         static const std::map<std::string, TouchPhase> phases{{"began", TouchPhase::Began},
                                                               {"moved", TouchPhase::Moved},
                                                               {"stationary", TouchPhase::Stationary},
                                                               {"ended", TouchPhase::Ended}};
         // The point is passed on as given, without the canvas conversion that `tapat` makes, so
         // the same numbers can mean another place in the two commands.
         h.engine().input().queueTouch(Touch{static_cast<int>(*number(l.args[0])),
                                             Vec2{static_cast<float>(*number(l.args[2])), static_cast<float>(*number(l.args[3]))},
                                             phases.at(l.args[1])});
         runFrames(h.engine(), 1);
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (l.args[1] != "began" && l.args[1] != "moved" && l.args[1] != "stationary" && l.args[1] != "ended")
           return "unknown touch phase \"" + l.args[1] + "\"";
         // Position 1 is left out because it holds the phase word, tested above.
         return numbersAt({0, 2, 3})(l);
       }});
  add({"key", 1, 1, "key NAME",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         h.engine().input().queueKey(l.args[0]);
         runFrames(h.engine(), 1);
         return std::nullopt;
       }});
  add({"advance", 0, 0, "advance",
       [](ScriptHost& h, const ScriptLine&) -> StepResult {
         SayDialog* d = SayDialog::findLive(h.engine());
         // A dialog may exist without a line on show; that fails too, so a script cannot advance
         // past nothing unnoticed.
         if (!d || !d->showing()) return std::string("no dialogue line is shown");
         d->advance();
         runFrames(h.engine(), 1);
         return std::nullopt;
       }});
  add({"choose", 1, 1, "choose N   (1 = the first choice)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         MenuDialog* m = MenuDialog::findLive(h.engine());
         if (!m || !m->showing()) return std::string("no menu is shown");
         // Scripts count choices from 1 and the dialog from 0, so `choose 1` asks for index 0. A
         // false result means the dialog did not take the choice.
         if (!m->choose(static_cast<int>(*integer(l.args[0])) - 1)) return "no choice " + l.args[0];
         runFrames(h.engine(), 1);
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (!integer(l.args[0]) || *integer(l.args[0]) < 1) return "\"" + l.args[0] + "\" is not a choice number";
         return std::nullopt;
       }});
  add({"restart", 0, 0, "restart",
       [](ScriptHost& h, const ScriptLine&) -> StepResult {
         h.restart();
         return std::nullopt;
       }});
  add({"load", 1, 1, "load SCENE",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         if (!h.engine().loadSceneNow(l.args[0])) return "scene " + quote(l.args[0]) + " did not load";
         return std::nullopt;
       }});
  add({"call", 2, 3, "call PATH Component.Operation [ARG]",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto m = scriptMember(h.engine(), l.args[0], l.args[1], "Operation");
         // scriptMember returns either a message or the component with the member's name, so the
         // message has to be ruled out before the `std::get` calls below.
         if (auto* err = std::get_if<std::string>(&m)) return *err;
         Component* c = std::get<ScriptMember>(m).component;
         const OperationInfo* op = c->type()->operation(std::get<ScriptMember>(m).member);
         if (!op) return c->typeName() + " has no operation " + std::get<ScriptMember>(m).member;
         // A missing argument becomes JSON null. argFromJson then decides whether that fits the
         // kind the operation takes, and the step fails with the expected kind if it does not.
         json value = l.args.size() == 3 ? scriptValue(l, 2) : json();
         auto arg = argFromJson(op->arg, value);
         if (!arg) return c->typeName() + "." + op->name + " takes " + argKindName(op->arg);
         // No frame runs after the call, so a script that waits for an effect in a later frame
         // adds `frames 1`.
         if (auto err = Registry::invoke(*c, op->name, *arg)) return err;
         return std::nullopt;
       }});
  add({"setkey", 2, 2, "setkey NAME \"text\"   (local store)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         h.engine().store().setString(l.args[0], l.args[1]);
         return std::nullopt;
       }});
  add({"setint", 2, 2, "setint NAME N   (local store)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         h.engine().store().setInt(l.args[0], static_cast<std::int32_t>(*integer(l.args[1])));
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (!integer(l.args[1])) return "\"" + l.args[1] + "\" is not an integer";
         return std::nullopt;
       }});
  add({"dump", 0, 0, "dump",
       [](ScriptHost& h, const ScriptLine&) -> StepResult {
         // Markup is written only when standard output is accepted as an ANSI terminal; otherwise
         // the dump is plain text.
         TextMarkup markup = ansiTerminal(fileno(stdout)) ? TextMarkup::Ansi : TextMarkup::Plain;
         std::fputs(formatScreen(h.engine(), markup).c_str(), stdout);
         // Flushed at once, so that the dump is out before later steps run.
         std::fflush(stdout);
         return std::nullopt;
       }});
  add({"log", 1, 1, "log \"text\"   (writes a line to the debug log)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         h.engine().log().write(l.args[0]);
         return std::nullopt;
       }});

  // ---- expectations -------------------------------------------------------------
  add({"expect scene", 1, 1, "expect scene NAME",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         if (h.engine().activeSceneName() != l.args[0])
           return "scene is " + quote(h.engine().activeSceneName()) + ", expected " + quote(l.args[0]);
         return std::nullopt;
       }});
  add({"expect text", 2, 2, "expect text PATH \"text\"",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         GameObject* o;
         if (auto err = needObject(h.engine(), l.args[0], o)) return err;
         auto t = shownText(*o);
         // Only an object without any text component fails here. An empty text is still a text and
         // can be expected as "".
         if (!t) return quote(l.args[0]) + " shows no text";
         if (*t != l.args[1]) return quote(l.args[0]) + " shows " + quote(*t) + ", expected " + quote(l.args[1]);
         return std::nullopt;
       }});
  add({"expect active", 2, 2, "expect active PATH true|false",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         // Uses findAny directly, because a missing object counts as inactive: `expect active PATH
         // false` passes when nothing has that path, while `true` fails with its own message.
         GameObject* o = h.engine().findAny(l.args[0]);
         bool want = *boolean(l.args[1]);
         bool is = o && o->activeInHierarchy();
         if (!o && want) return "no object " + quote(l.args[0]) + " (scene " + h.engine().activeSceneName() + ")";
         if (is != want) return quote(l.args[0]) + " is " + (is ? "active" : "inactive");
         return std::nullopt;
       },
       booleanAt(1)});
  add({"expect interactable", 2, 2, "expect interactable PATH true|false",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         GameObject* o;
         if (auto err = needObject(h.engine(), l.args[0], o)) return err;
         bool is;
         // The first control found decides, in the order button, input field, toggle. Each branch
         // sets `is` or returns, so it is never read unset.
         if (auto* b = o->getComponent<Button>()) is = b->interactable;
         else if (auto* f = o->getComponent<InputField>()) is = f->interactable;
         else if (auto* t = o->getComponent<Toggle>()) is = t->interactable;
         else return quote(l.args[0]) + " is no control";
         if (is != *boolean(l.args[1])) return quote(l.args[0]) + (is ? " is" : " is not") + " interactable";
         return std::nullopt;
       },
       booleanAt(1)});
  add({"expect key", 2, 2, "expect key NAME \"text\"   (local store, text value)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto v = h.engine().store().getString(l.args[0]);
         if (v != l.args[1]) return "key " + quote(l.args[0]) + " holds " + quote(v) + ", expected " + quote(l.args[1]);
         return std::nullopt;
       }});
  add({"expect int", 2, 2, "expect int NAME N   (local store, integer value)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto v = h.engine().store().getInt(l.args[0]);
         if (v != *integer(l.args[1]))
           return "key " + quote(l.args[0]) + " holds " + std::to_string(v) + ", expected " + l.args[1];
         return std::nullopt;
       },
       [](const ScriptLine& l) -> std::optional<std::string> {
         if (!integer(l.args[1])) return "\"" + l.args[1] + "\" is not an integer";
         return std::nullopt;
       }});
  add({"expect var", 2, 3, "expect var NAME VALUE [FLOWCHART-PATH]",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         // Without a third argument the empty path starts the default search in flowchart().
         Flowchart* f = flowchart(h.engine(), l.args.size() > 2 ? l.args[2] : "");
         if (!f) return std::string("no flowchart");
         const FlowValue* v = f->variable(l.args[0]);
         if (!v) return "the flowchart has no variable " + quote(l.args[0]);
         // Compares text, so VALUE must be spelled the way flowValueText writes it.
         if (flowValueText(*v) != l.args[1])
           return "variable " + quote(l.args[0]) + " is " + quote(flowValueText(*v)) + ", expected " + quote(l.args[1]);
         return std::nullopt;
       }});
  add({"expect running", 2, 3, "expect running BLOCK true|false [FLOWCHART-PATH]",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         Flowchart* f = flowchart(h.engine(), l.args.size() > 2 ? l.args[2] : "");
         if (!f) return std::string("no flowchart");
         bool is = f->isBlockRunning(l.args[0]);
         if (is != *boolean(l.args[1])) return "block " + quote(l.args[0]) + (is ? " is" : " is not") + " running";
         return std::nullopt;
       },
       booleanAt(1)});
  add({"expect log", 1, 1, "expect log \"line\"   (a later line than the previous match)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         // Kept between steps, so that successive expectations move forward through the log. The
         // key is the log's address, which gives each log its own position.
         static std::map<const Log*, std::size_t> cursor;  // per log: where the last match was
         const Log* log = &h.engine().log();
         auto lines = h.engine().log().captured();
         // A reference into the map, so assigning to it stores the new position. A log seen for
         // the first time starts at 0.
         std::size_t& from = cursor[log];
         // The log can be shorter than the stored position, for example when another log now lives
         // at the same address; the search then starts from the top.
         if (from > lines.size()) from = 0;
         for (std::size_t i = from; i < lines.size(); ++i)
           if (lines[i] == l.args[0]) {
             // With lines A, B, A, expecting A matches index 0 and stores 1, the next A matches
             // index 2 and stores 3, and a third fails. A failed search leaves the position as it
             // was.
             from = i + 1;
             return std::nullopt;
           }
         return "no log line " + quote(l.args[0]) + " after the previous match";
       }});
  add({"expect field", 3, 3, "expect field PATH Component.field VALUE   (VALUE as JSON, or a text)",
       [](ScriptHost& h, const ScriptLine& l) -> StepResult {
         auto m = scriptMember(h.engine(), l.args[0], l.args[1], "field");
         if (auto* err = std::get_if<std::string>(&m)) return *err;
         Component* c = std::get<ScriptMember>(m).component;
         const FieldInfo* f = c->type()->field(std::get<ScriptMember>(m).member);
         if (!f) return c->typeName() + " has no field " + std::get<ScriptMember>(m).member;
         // `write` turns the component's current value into JSON; the component is not changed.
         json is = f->write(*c);
         json want = scriptValue(l, 2);
         // Numbers may differ by less than 1e-5, because a float field holding 0.1 widens to about
         // 0.1000000015. The tolerance covers single numbers only; numbers inside arrays or
         // objects must be equal.
         bool same = is == want || (is.is_number() && want.is_number() &&
                                    std::fabs(is.get<double>() - want.get<double>()) < 1e-5);
         if (!same) return l.args[1] + " of " + quote(l.args[0]) + " is " + is.dump() + ", expected " + want.dump();
         return std::nullopt;
       }});
  return true;
}();

}  // namespace

}  // namespace horror
