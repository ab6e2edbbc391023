/*
 * Checks parseScript, which turns the text of a script into commands with their line numbers, or
 * into a ScriptError. Both come back in one variant, so each test asserts which of them it holds
 * before reading it. One test reads a good script back; the parameterised one takes a bad script
 * per case and compares the line and part of the message.
 */
#include <gtest/gtest.h>

#include "platform/script/Script.h"

namespace horror::test {
namespace {

TEST(ScriptParser, WordsTextsAndComments) {
  auto r = parseScript("# comment\n\ntype Canvas/Name \"a \\\"b\\\" # c\"  # tail\nexpect text X \"\"\nwait 0.5\n", "s");
  // The streamed part is evaluated only when the assertion fails, so std::get does not throw on a
  // good script.
  ASSERT_TRUE(std::holds_alternative<Script>(r)) << std::get<ScriptError>(r).text();
  auto& s = std::get<Script>(r);
  ASSERT_EQ(s.lines.size(), 3u);
  // Comments and blank lines yield no entry but still count as lines.
  EXPECT_EQ(s.lines[0].line, 3);
  EXPECT_EQ(s.lines[0].command, "type");
  // Inside quotes an escaped quote mark and # are plain text; the # after the closing quote starts
  // a comment.
  EXPECT_EQ(s.lines[0].args, (std::vector<std::string>{"Canvas/Name", "a \"b\" # c"}));
  EXPECT_EQ(s.lines[1].command, "expect text");
  // "expect text" is one command, so args[0] is X and the empty quoted text is kept as args[1].
  EXPECT_EQ(s.lines[1].args[1], "");
}

struct Bad {
  const char* text;
  int line;
  const char* message;
};

class ScriptParseErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(ScriptParseErrors, NameFileAndLine) {
  auto r = parseScript(GetParam().text, "play.script");
  ASSERT_TRUE(std::holds_alternative<ScriptError>(r));
  auto& e = std::get<ScriptError>(r);
  EXPECT_EQ(e.line, GetParam().line);
  EXPECT_NE(e.text().find(GetParam().message), std::string::npos) << e.text();
  EXPECT_EQ(e.text().rfind("play.script:", 0), 0u);
}

// The first case puts a good line before the bad one, which shows that lines are really counted.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptParseErrors,
                         ::testing::Values(Bad{"frames 1\nfly away\n", 2, "unknown command \"fly\""},
                                           Bad{"type X \"open\n", 1, "not closed"},
                                           Bad{"wait soon\n", 1, "is not a number"},
                                           Bad{"frames -1\n", 1, "is not a frame count"},
                                           Bad{"tap\n", 1, "usage: tap PATH"},
                                           Bad{"expect\n", 1, "expect needs"},
                                           Bad{"expect colour X red\n", 1, "unknown command \"expect colour\""},
                                           Bad{"expect active X maybe\n", 1, "not true or false"},
                                           Bad{"touch 1 hover 0 0\n", 1, "unknown touch phase"},
                                           Bad{"type X \"a\"b\n", 1, "followed by a blank"},
                                           Bad{"choose 0\n", 1, "not a choice number"},
                                           Bad{"\"tap\" X\n", 1, "must start with a command"}));

}  // namespace
}  // namespace horror::test
