/*
 * Runs the CLI11 parse and turns whatever it throws into output and an exit status.
 * parseCommandLine sorts the exceptions: help and version go to out with status 0, while a usage
 * fault becomes a single line on err. For most faults describe finds the innermost command given
 * and words the line from that command's unused arguments. The help command leaves by throwing
 * too, so its callback relies on the handlers in parseCommandLine. The validators accept a text by
 * returning an empty string; otherwise they return the message.
 */
#include "CommandLine.h"

#include "platform/services/FloatText.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/services/FloatText.h"

namespace horror {

namespace {

// A usage fault whose message is already the whole line.
class UsageFault : public CLI::ParseError {
 public:
  explicit UsageFault(const std::string& line) : CLI::ParseError("UsageFault", line, kUsageError) {}
};

// The chain of commands given so far, innermost last ("horror course import").
CLI::App* innermost(CLI::App& app) {
  CLI::App* at = &app;
  for (;;) {
    // Without a filter, get_subcommands() gives the commands found on the command line, not the
    // defined ones.
    auto parsed = at->get_subcommands();
    if (parsed.empty()) return at;
    at = parsed.back();
  }
}

std::string pathOf(const CLI::App* app) {
  std::string path;
  // Climbs to the top and puts each parent in front: "import", "course import", "horror course
  // import".
  for (const CLI::App* a = app; a; a = a->get_parent()) path = a->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

std::string commandList(const CLI::App& app) {
  std::string list;
  // A filter that accepts everything makes CLI11 list the defined commands, given or not.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    list += (list.empty() ? "" : ", ") + sub->get_name();
  return list;
}

std::string quoted(const std::vector<std::string>& args) {
  std::string out;
  for (auto& a : args) out += (out.empty() ? "\"" : " \"") + a + "\"";
  return out;
}

// One line that names the fault, in this program's words where CLI11's are vague.
std::string describe(CLI::App& app, const CLI::ParseError& e) {
  CLI::App* at = innermost(app);
  const std::string who = pathOf(at);
  const bool takesCommands = !at->get_subcommands([](const CLI::App*) { return true; }).empty();
  auto extra = at->remaining(true);
  // Only the first leftover decides whether the line speaks of an option or of a command.
  const bool option = !extra.empty() && extra.front().rfind("-", 0) == 0;
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr;
  // CLI11 also throws RequiredError for a missing option or argument, so the fault counts as a
  // missing command only where commands are defined and none was given.
  const bool noCommand = dynamic_cast<const CLI::RequiredError*>(&e) && takesCommands && at->get_subcommands().empty();
  // Leftovers are looked at before the missing command is reported: `horror course foo` should
  // name "foo", not say that a command is needed.
  if ((extras || noCommand) && takesCommands && !extra.empty() && !option)
    return who + ": unknown command \"" + extra.front() + "\" (commands: " + commandList(*at) + ")";
  if ((extras || noCommand) && option) return who + ": unknown option " + quoted(extra);
  if (extras && !extra.empty()) return who + ": unexpected argument " + quoted(extra);
  if (noCommand) return who + ": a command is needed (commands: " + commandList(*at) + ")";
  return who + ": " + e.what();
}

}  // namespace

void addConventions(CLI::App& app, const std::string& version) {
  app.set_version_flag("--version", version);
  auto* help = app.add_subcommand("help", "Describe the program, or one of its commands: help [COMMAND...]");
  // The option writes into this vector and the callback reads it after addConventions has
  // returned, so the callback's shared pointer keeps it alive.
  auto topics = std::make_shared<std::vector<std::string>>();
  help->add_option("COMMAND", *topics, "A command (and its subcommand)");
  help->callback([&app, topics] {
    // Each topic moves one level down, so `help course import` goes from the program to course to
    // import. With no topic the program itself is described.
    CLI::App* at = &app;
    for (auto& t : *topics) {
      CLI::App* next = nullptr;
      try {
        // CLI11 throws for an unknown name; next then stays null and the check below words the
        // fault.
        next = at->get_subcommand(t);
      } catch (const CLI::OptionNotFound&) {
      }
      // `help help` describes `help` itself; below the top there is no help command.
      if (!next || (next->get_name() == "help" && at != &app))
        throw UsageFault(pathOf(at) + ": unknown command \"" + t + "\" (commands: " + commandList(*at) + ")");
      at = next;
    }
    // The formatter itself: App::help() would describe the command given, which is `help`.
    std::cout << at->get_formatter()->make_help(at, pathOf(at), CLI::AppFormatMode::Normal);
    // Leaves the parse here, so parseCommandLine returns 0 and not nullopt, and the caller does
    // not go on to run something.
    throw CLI::Success();
  });
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv, std::ostream& out, std::ostream& err) {
  // The order of the handlers matters: the types caught earlier derive from CLI::ParseError, and
  // the help and version ones from CLI::Success, so a base class placed first would swallow them.
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::RuntimeError& e) {  // a command ran and failed: its own status
    return e.get_exit_code();
  } catch (const CLI::CallForHelp&) {
    out << app.help();  // the help of the command given, when one was
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return 0;
  } catch (const CLI::Success&) {  // `help` printed what was asked
    return 0;
  } catch (const UsageFault& e) {
    // Printed as it is, because the thrower already put the command path in front; describe would
    // add it again.
    err << e.what() << "\n";
    return kUsageError;
  } catch (const CLI::ParseError& e) {
    err << describe(app, e) << "\n";
    return kUsageError;
  }
}

CLI::Validator portNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int port = -1;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
        // from_chars stops at the first character that is no digit, so "80x" fails on end;
        // "99999999999" overflows int and fails on ec, and 70000 fails on the range.
        if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
          return "the port must be a number 1–65535 (or 0 for a free one), not \"" + text + "\"";
        return {};
      },
      "PORT");
}

CLI::Validator aboveZero() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double v = 0;
        // Not std::from_chars: the web build's library has no floating-point one.
        const char* end = readDoubleText(text.data(), text.data() + text.size(), v);
        // The infinity and NaN need isfinite, as neither is caught by v <= 0. Since v starts at 0,
        // a text that leaves it untouched is refused as well.
        if (end != text.data() + text.size() || !std::isfinite(v) || v <= 0)
          return "must be a number above 0, not \"" + text + "\"";
        return {};
      },
      "NUMBER>0");
}

CLI::Validator existingFile() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        // With an error code the check answers false where it would otherwise throw, so an
        // unreadable path gets the same message as a missing one.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return path + " does not exist or is not a file";
        return {};
      },
      "FILE");
}

}  // namespace horror
