// Play-script commands for the mini-games: answering a word game as a player
// would, by reading the word on screen and pressing the button labelled with it,
// and putting course values into the run's memory as a download leaves them.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/components/MeshRenderer.h"
#include "platform/core/Registry.h"
#include "platform/script/Script.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Text.h"

namespace horror {

namespace {

// Finds the button's caption through its children; null when there is no Text, which tap-word
// treats as not a candidate.
const Text* label(const GameObject& o) { return o.getComponentInChildren<Text>(); }

// The command is registered by this constant's initializer; the bool itself is not read, hence
// maybe_unused. In the handlers here a returned text is the step's error and nullopt means it
// passed.
[[maybe_unused]] const bool setField = ScriptCommands::global().add(
    {"setfield", 3, 3, "setfield PATH Component.field VALUE   (VALUE as JSON, or a text; scene references excluded)",
     [](ScriptHost& h, const ScriptLine& l) -> StepResult {
       auto m = scriptMember(h.engine(), l.args[0], l.args[1], "field");
       if (auto* err = std::get_if<std::string>(&m)) return *err;
       Component* c = std::get<ScriptMember>(m).component;
       const FieldInfo* f = c->type()->field(std::get<ScriptMember>(m).member);
       if (!f) return c->typeName() + " has no field " + std::get<ScriptMember>(m).member;
       json value = scriptValue(l, 2);
       LoadContext ctx;
       ctx.file = "script";
       ctx.jsonPath = l.args[1];
       // Object lookups find nothing here, so a value that names a scene object cannot be resolved
       // during the read.
       ctx.findObject = [](std::string_view) -> GameObject* { return nullptr; };
       if (auto err = f->read(*c, value, ctx)) return ctx.where() + ": " + *err;
       // Entries in deferred are references waiting for a later pass, which this command does not
       // make, so the step ends with an error.
       if (!ctx.deferred.empty()) return std::string("setfield takes plain values, not scene references");
       return std::nullopt;
     }});

[[maybe_unused]] const bool expectTexture = ScriptCommands::global().add(
    {"expect texture", 3, 3,
     "expect texture PATH SLOT \"picture\"   (what a mesh renderer draws in a slot; \"\" for none)",
     [](ScriptHost& h, const ScriptLine& l) -> StepResult {
       GameObject* o = h.engine().findAny(l.args[0]);
       MeshRenderer* r = o ? o->getComponent<MeshRenderer>() : nullptr;
       if (!r) return "no mesh renderer on \"" + l.args[0] + "\"";
       const Asset* a = r->renderedMaterial().texture(l.args[1]);
       // A slot without a texture becomes an empty path, so an expected "" passes for it.
       std::string is = a ? a->path : std::string();
       if (is != l.args[2])
         return "\"" + l.args[0] + "\" draws \"" + is + "\" in " + l.args[1] + ", expected \"" + l.args[2] + "\"";
       return std::nullopt;
     }});

[[maybe_unused]] const bool tapWord = ScriptCommands::global().add(
    {"tap-word", 3, 3,
     "tap-word WORD-PATH BUTTONS-PATH match|miss   (the button labelled with the shown word, or another)",
     [](ScriptHost& h, const ScriptLine& l) -> StepResult {
       Engine& e = h.engine();
       GameObject* word = e.findAny(l.args[0]);
       GameObject* buttons = e.findAny(l.args[1]);
       if (!word || !word->getComponent<Text>()) return "no label \"" + l.args[0] + "\"";
       if (!buttons) return "no object \"" + l.args[1] + "\"";
       const std::string& shown = word->getComponent<Text>()->text;
       // Anything other than match would count as miss here, which is why the second function
       // below accepts just those two words.
       bool match = l.args[2] == "match";
       for (auto& child : buttons->children()) {
         const Text* t = label(*child);
         // Children without a Button or a label are passed over, then those of the wrong kind.
         // With "cat" shown and miss asked, a "cat" button gives true != false and is skipped,
         // while "dog" gives false != false and is tapped.
         if (!child->getComponent<Button>() || !t || (t->text == shown) != match) continue;
         // The first fitting child in child order is used. The tap is only queued, so the engine
         // is stepped once before the command returns.
         e.input().queueTap(child->ref());
         e.step();
         return std::nullopt;
       }
       // Reached when no child fits, which includes a miss where every labelled button carries the
       // shown word.
       return "no button below \"" + l.args[1] + "\" " + (match ? "labelled " : "not labelled ") + "\"" + shown + "\"";
     },
     [](const ScriptLine& l) -> std::optional<std::string> {
       if (l.args[2] != "match" && l.args[2] != "miss") return "write match or miss, not \"" + l.args[2] + "\"";
       return std::nullopt;
     }});

}  // namespace

}  // namespace horror
