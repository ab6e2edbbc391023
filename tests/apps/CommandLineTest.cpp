// The operator's command line: its conventions (usage faults, help, version) and
// the course commands on a data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/services/Database.h"
#include "support/HorrorProcess.h"

namespace horror::test {

namespace {
// Text without a newline comes back whole, since find then gives npos.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
// Counts newline characters, so a last line that is not terminated does not count.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Gives each test its own folder, named by process id and test name, so that test processes
// running side by side do not share data. The database lives in the subfolder "data", which leaves
// the folder itself free for files a test writes as import input.
class CourseFolderTest : public ::testing::Test {
 protected:
  // Only clears what an earlier process with the same id may have left. The folder is not created,
  // because tests here rely on starting without one.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("horror-cli-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Puts the data folder ahead of the command's own words: {"import", f} runs as "course --data
  // <dir>/data import f".
  ProcessResult course(std::vector<std::string> args) {
    args.insert(args.begin(), {"course", "--data", (dir / "data").string()});
    return runHorror(args);
  }
  std::filesystem::path dir;
  const std::string example = std::string(HORROR_SOURCE_DIR) + "/data/sample-course.json";
};
}  // namespace

// Compares the whole output, so an additional line fails the test as surely as a wrong one. Exit
// code 2 stands for faults of usage; the course tests below expect 1 where a well-formed command
// is refused.
TEST(CommandLineTest, UsageFaultsExitTwoWithOneLineNamingTheFault) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // The values sit on the edges of what is accepted: 65536 is one above the highest port, and 0 is
  // the bound that the track speed must exceed. The "-1" case also shows that a value starting
  // with a dash is read as the option's value, not as an unknown option.
  const Case cases[] = {
      {{"bogus"}, "horror: unknown command \"bogus\" (commands: play, serve, scenes, course, tags, help)"},
      {{}, "horror: a command is needed (commands: play, serve, scenes, course, tags, help)"},
      {{"serve", "--port", "abc"}, "horror serve: --port: the port must be a number 1–65535 (or 0 for a free one), not \"abc\""},
      {{"serve", "--port", "65536"},
       "horror serve: --port: the port must be a number 1–65535 (or 0 for a free one), not \"65536\""},
      {{"course", "bogus"}, "horror course: unknown command \"bogus\" (commands: import, export, codes, lint, results)"},
      {{"course"}, "horror course: a command is needed (commands: import, export, codes, lint, results)"},
      {{"course", "export", "--frobnicate"}, "horror course export: unknown option \"--frobnicate\""},
      {{"course", "import"}, "horror course import: FILE is required"},
      {{"play", "--headless"}, "horror play: --headless needs --script FILE"},
      {{"help", "bogus"}, "horror: unknown command \"bogus\" (commands: play, serve, scenes, course, tags, help)"},
      {{"help", "course", "bogus"}, "horror course: unknown command \"bogus\" (commands: import, export, codes, lint, results)"},
      {{"--bogus"}, "horror: unknown option \"--bogus\""},
      {{"play", "--settings", "/nonexistent/horror.conf"},
       "horror play: --settings: /nonexistent/horror.conf does not exist or is not a file"},
      {{"serve", "--settings", "/nonexistent/horror.conf"},
       "horror serve: --settings: /nonexistent/horror.conf does not exist or is not a file"},
      {{"play", "--track-speed", "-1"}, "horror play: --track-speed: must be a number above 0, not \"-1\""},
      {{"play", "--track-speed", "0"}, "horror play: --track-speed: must be a number above 0, not \"0\""},
  };
  for (const Case& c : cases) {
    ProcessResult r = runHorror(c.args);
    std::string shown;
    // Names the failing case by its arguments, as all cases share the same two checks.
    for (auto& a : c.args) shown += a + " ";
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_EQ(r.output, std::string(c.line) + "\n") << shown;
  }
}

TEST(CommandLineTest, VersionAndHelpOfEachCommand) {
  ProcessResult v = runHorror({"--version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.output, std::string("horror ") + HORROR_VERSION + "\n");
  ProcessResult top = runHorror({"help"});
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.output.find("course"), std::string::npos);
  ProcessResult sub = runHorror({"help", "course", "import"});
  EXPECT_EQ(sub.exitCode, 0);
  EXPECT_EQ(firstLine(sub.output), "Write a course with its secret code");
  EXPECT_NE(sub.output.find("--replace"), std::string::npos);
  // Both ways of asking for help must print the same text, so a change to one has to reach the
  // other.
  EXPECT_EQ(runHorror({"course", "import", "--help"}).output, sub.output);
  ProcessResult helpHelp = runHorror({"help", "help"});
  EXPECT_EQ(helpHelp.exitCode, 0) << helpHelp.output;
  EXPECT_EQ(firstLine(helpHelp.output), "Describe the program, or one of its commands: help [COMMAND...]");
}

// Separates a course that exists but has no reports, a normal answer with exit code 0, from a
// course the database does not hold, which exits with 1. The import has to come first so that
// tarem_in is known.
TEST_F(CourseFolderTest, ResultsWithoutReportsAnswerAndAnUnknownCourseIsNamed) {
  ASSERT_EQ(course({"import", example}).exitCode, 0);
  ProcessResult none = course({"results"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.output, "no team has reported\n");
  ProcessResult known = course({"results", "--course", "tarem_in"});
  EXPECT_EQ(known.exitCode, 0);
  EXPECT_EQ(known.output, "no team has reported for tarem_in\n");
  ProcessResult unknown = course({"results", "--course", "tarem_out"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.output, "no course tarem_out in the database\n");
}

// Walks one data folder through three states in order: missing, present but without a database,
// and filled by an import. Each step relies on the state the one before it left behind.
TEST_F(CourseFolderTest, OnlyImportMakesANewDataFolderAndSaysSo) {
  for (const char* command : {"export", "codes", "lint"}) {
    ProcessResult r = course({command});
    EXPECT_EQ(r.exitCode, 2) << command;
    EXPECT_EQ(r.output, "horror course " + std::string(command) + ": " + (dir / "data").string() +
                            " does not exist; only import and serve make a new data folder\n");
    // Checked after every command, because a folder made by one would hide the fault from the
    // next.
    EXPECT_FALSE(std::filesystem::exists(dir / "data")) << command;
  }
  std::filesystem::create_directories(dir / "data");
  ProcessResult empty = course({"codes"});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_NE(empty.output.find("holds no course database (course-db.json)"), std::string::npos) << empty.output;
  // A command that only reads must not leave an empty database behind, or the import below would
  // no longer report a new one.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "course-db.json"));

  // The committed example imports into a new folder and lints clean there and as a file.
  ProcessResult imported = course({"import", example});
  EXPECT_EQ(imported.exitCode, 0) << imported.output;
  EXPECT_EQ(imported.output, "new database " + (dir / "data" / "course-db.json").string() +
                                 " (the sample owner record, no course yet)\nimported course tarem_in\n");
  ProcessResult lint = course({"lint"});
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  EXPECT_EQ(lint.output, "");
  ProcessResult codes = course({"codes"});
  EXPECT_EQ(codes.output, "tarem37 -> tarem_in\n");
  // Run without --data: linting a file has to work with no data folder named.
  ProcessResult file = runHorror({"course", "lint", example});
  EXPECT_EQ(file.exitCode, 0) << file.output;
}

// Import guards two keys, the secret code and the course key. The same file again clashes on both
// and only the code is reported; changing the code alone then brings out the check on the course
// key.
TEST_F(CourseFolderTest, ImportRefusesACodeOrCourseAlreadyThereUnlessReplaceIsGiven) {
  ASSERT_EQ(course({"import", example}).exitCode, 0);
  ProcessResult again = course({"import", example});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.output, example + ": the code \"tarem37\" is already in the database; not imported (--replace "
                                    "overwrites it)\n");

  // A new code for the same course key is refused as well: it would overwrite that course.
  std::ifstream in(example);
  json file = json::parse(in);
  file["secret_code"] = "other1";
  file["course"]["loc_name"] = "바뀐 이름";
  const std::string changed = (dir / "changed.json").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next process reads it. Its folder exists already, made by the first import along with
  // "data".
  std::ofstream(changed) << file.dump();
  ProcessResult sameKey = course({"import", changed});
  EXPECT_EQ(sameKey.exitCode, 1);
  EXPECT_NE(sameKey.output.find("the course \"tarem_in\" is already in the database"), std::string::npos);
  EXPECT_EQ(lines(sameKey.output), 1);

  ProcessResult replaced = course({"import", "--replace", changed});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
  ProcessResult exported = course({"export"});
  json tree = json::parse(exported.output);
  // The key must be spelled as the stored tree spells it. A missing key would yield null here and
  // fail the comparison rather than throw.
  EXPECT_EQ(tree["pacakge"]["tarem_in"]["loc_name"], "바뀐 이름");
  EXPECT_EQ(tree["secret_code"]["other1"], "tarem_in");
}

TEST_F(CourseFolderTest, ImportTakesASpellPictureOfNullAsNoPicture) {
  std::ifstream in(example);
  json file = json::parse(in);
  // This is the four-letter string, not a JSON null; the import and the lint must both accept it.
  file["course"]["set"]["Mission 2"]["spell03_image_loc2"] = "null";  // the form's empty address
  const std::string changed = (dir / "null-picture.json").string();
  // Nothing has been imported yet, so the folder for the changed file has to be made here.
  std::filesystem::create_directories(dir);
  std::ofstream(changed) << file.dump();
  ProcessResult imported = course({"import", changed});
  EXPECT_EQ(imported.exitCode, 0) << imported.output;
  ProcessResult lint = course({"lint"});
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

// Keeps the two committed files in step: an edit to the course in one must be made in the other.
// The seed is followed as the database is, from secret code to course key to course, and parsed
// values are compared, so whitespace may differ.
TEST(CourseExampleTest, TheExampleIsTheSeedsSampleCourse) {
  std::ifstream ex(std::string(HORROR_SOURCE_DIR) + "/data/sample-course.json");
  std::ifstream seed(std::string(HORROR_SOURCE_DIR) + "/data/sample-course.seed.json");
  json e = json::parse(ex), s = json::parse(seed);
  const std::string code = e["secret_code"], key = e["package_key"];
  EXPECT_EQ(s["secret_code"][code], key);
  EXPECT_EQ(e["course"], s["pacakge"][key]);
}

}  // namespace horror::test
