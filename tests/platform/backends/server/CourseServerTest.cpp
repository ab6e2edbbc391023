/*
 * Drives a JSON tree store by calling handle() with a method, path, query and body and checking
 * the returned status and body, so requests need no socket. Without a data file the tree lives in
 * memory and handle() works at once; with one, load() comes first, and after a failed start() even
 * a read answers 503. Each test builds its own servers, and those needing disk use a temporary
 * folder named after the process id, so parallel runs do not share files. Within a test, the
 * requests build on what earlier ones stored, so their order matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/backends/server/CourseServer.h"

namespace horror {
namespace {

namespace fs = std::filesystem;
using Query = std::multimap<std::string, std::string>;

// Two levels give "/d/d.json": the suffix belongs to the request, not to the last key, so the
// depth of the node is exactly `levels`.
std::string repeatPath(int levels) {
  std::string p;
  for (int i = 0; i < levels; ++i) p += "/d";
  return p + ".json";
}

// One table: each step runs against the state the steps before it left.
// `levels` arrays or objects around `leaf`.
std::string nested(std::size_t levels, const std::string& leaf, char open = '{') {
  // With two levels and the leaf 1 this gives {"k":{"k":1}}, or [[1]] when `open` is '['. The key
  // in the request path counts as a level too: 31 levels stored at /deep make 1 + 31 = 32 and are
  // accepted, while 32 make 33 and answer 400.
  std::string s;
  for (std::size_t i = 0; i < levels; ++i) s += open == '{' ? R"({"k":)" : "[";
  s += leaf;
  s.append(levels, open == '{' ? '}' : ']');
  return s;
}

// The steps share one server, so moving or removing one changes what later ones read; refused
// writes are followed in places by a read showing that nothing changed. For arrays, the rows fix
// where the form switches: indexes 0 and 2 still read as ["a",null,"c"], two places filled out of
// three, but 0 and 3 read as an object, two out of four.
TEST(CourseServerHandler, RulesOfTheHostedDatabase) {
  CourseServer server({.token = "s3cret", .log = [](std::string_view) {}});
  const Query auth{{"auth", "s3cret"}};
  struct Step {
    const char* what;
    std::string method, path;
    Query query;
    std::string body;
    int status;
    // An empty string switches off the comparison of the body only; the status is checked for
    // every step, and so is the form of an error answer.
    std::string answer;  // empty: not checked
  } steps[] = {
      {"missing is null", "GET", "/owner.json", {}, "", 200, "null"},
      {"root of an empty tree", "GET", "/.json", auth, "", 200, "null"},
      {"put answers the value", "PUT", "/owner.json", auth, R"({"isSkip":"false","age":"19"})", 200,
       R"({"age":"19","isSkip":"false"})"},
      {"read back", "GET", "/owner/isSkip.json", {}, "", 200, R"("false")"},
      {"encoded keys", "PUT", "/pacakge/k/set/Mission%201/title1.json", auth, R"("넌센스 미션")", 200, ""},
      {"encoded read", "GET", "/pacakge/k/set/Mission%201.json", {}, "", 200, R"({"title1":"넌센스 미션"})"},
      {"shallow", "GET", "/.json", {{"shallow", "true"}, {"auth", "s3cret"}}, "", 200,
       R"({"owner":true,"pacakge":true})"},
      {"shallow of values", "GET", "/owner.json", {{"shallow", "true"}}, "", 200, R"({"age":"19","isSkip":"false"})"},
      {"shallow of a leaf", "GET", "/owner/age.json", {{"shallow", "true"}}, "", 200, R"("19")"},
      {"write without token", "PUT", "/owner/age.json", {}, R"("20")", 401, ""},
      {"write with a wrong token", "PUT", "/owner/age.json", {{"auth", "s3cre"}}, R"("20")", 401, ""},
      {"unchanged after 401", "GET", "/owner/age.json", {}, "", 200, R"("19")"},
      {"dot in a key", "PUT", "/a.b.json", auth, "1", 400, ""},
      {"dollar", "GET", "/a$.json", {}, "", 400, ""},
      {"hash", "PUT", "/a%23.json", auth, "1", 400, ""},
      {"brackets", "PUT", "/%5Bx%5D.json", auth, "1", 400, ""},
      {"encoded slash", "PUT", "/a%2Fb.json", auth, "1", 400, ""},
      {"control character", "PUT", "/a%0Ab.json", auth, "1", 400, ""},
      {"bad percent", "GET", "/a%zz.json", {}, "", 400, ""},
      {"key of 769 bytes", "PUT", "/" + std::string(769, 'k') + ".json", auth, "1", 400, ""},
      {"key of 768 bytes", "PUT", "/" + std::string(768, 'k') + ".json", auth, "1", 200, ""},
      {"nested bad key stores nothing", "PUT", "/nested.json", auth, R"({"ok":"1","b/ad":"2"})", 400, ""},
      {"nothing stored", "GET", "/nested.json", {}, "", 200, "null"},
      {"nested empty key", "PUT", "/nested.json", auth, R"({"":"2"})", 400, ""},
      {"32 levels", "PUT", repeatPath(32), auth, R"("x")", 200, ""},
      {"33 levels", "PUT", repeatPath(33), auth, R"("x")", 400, ""},
      {"33 levels via the body", "PUT", repeatPath(32), auth, R"({"a":"x"})", 400, ""},
      {"32 levels kept", "GET", repeatPath(32), {}, "", 200, R"("x")"},
      {"32 levels in a body", "PUT", "/deep.json", auth, nested(31, R"("x")"), 200, ""},
      {"33 levels in a body", "PUT", "/deep.json", auth, nested(32, R"("x")"), 400, ""},
      {"100000 levels in a body", "PATCH", "/deep.json", auth, nested(100000, "1", '['), 400, ""},
      {"unclosed brackets", "PUT", "/deep.json", auth, std::string(1u << 20, '['), 400, ""},
      {"invalid UTF-8 in a key", "PUT", "/a%ff.json", auth, "1", 400, ""},
      {"invalid UTF-8 in a body key", "PUT", "/x.json", auth, "{\"\xff\":1}", 400, ""},
      {"an array is stored", "PUT", "/list.json", auth, R"(["a","b","c"])", 200, R"(["a","b","c"])"},
      {"and reads back as one", "GET", "/list.json", {}, "", 200, R"(["a","b","c"])"},
      {"keyed in order", "GET", "/list/1.json", {}, "", 200, R"("b")"},
      {"a gap reads as null", "DELETE", "/list/1.json", auth, "", 200, "null"},
      {"still an array", "GET", "/list.json", {}, "", 200, R"(["a",null,"c"])"},
      {"too sparse for an array", "PUT", "/sparse.json", auth, R"({"0":"a","3":"b"})", 200, ""},
      {"reads as an object", "GET", "/sparse.json", {}, "", 200, R"({"0":"a","3":"b"})"},
      {"a leading zero is no index", "PUT", "/zero.json", auth, R"({"0":"a","01":"b"})", 200, ""},
      {"reads as an object too", "GET", "/zero.json", {}, "", 200, R"({"0":"a","01":"b"})"},
      {"nested arrays", "PUT", "/grid.json", auth, R"({"rows":[[1,2],[3]]})", 200, ""},
      {"read back nested", "GET", "/grid.json", {}, "", 200, R"({"rows":[[1,2],[3]]})"},
      {"not json", "PUT", "/x.json", auth, "{oops", 400, ""},
      {"empty body", "PUT", "/x.json", auth, "", 400, ""},
      {"delete answers null", "DELETE", "/owner/age.json", auth, "", 200, "null"},
      {"deleted", "GET", "/owner.json", {}, "", 200, R"({"isSkip":"false"})"},
      {"delete without token", "DELETE", "/owner.json", {}, "", 401, ""},
      {"put null deletes", "PUT", "/owner.json", auth, "null", 200, "null"},
      {"gone", "GET", "/owner.json", {}, "", 200, "null"},
      {"patch", "PATCH", "/owner.json", auth, R"({"name":"n","email":"e"})", 200, R"({"email":"e","name":"n"})"},
      {"patched", "GET", "/owner.json", {}, "", 200, R"({"email":"e","name":"n"})"},
      {"patch of a non-object", "PATCH", "/owner.json", auth, R"("x")", 400, ""},
      {"unknown method", "HEAD", "/owner.json", {}, "", 405, ""},
      {"no static folder", "GET", "/velto/image/a.png", {}, "", 404, ""},
  };
  for (const auto& s : steps) {
    auto r = server.handle(s.method, s.path, s.query, s.body);
    EXPECT_EQ(r.status, s.status) << s.what << ": " << r.body;
    if (!s.answer.empty()) {
      // Both sides are parsed first, so this compares values and a difference in spacing does not
      // fail the step.
      EXPECT_EQ(json::parse(r.body), json::parse(s.answer)) << s.what;
    }
    if (r.status >= 400) {
      // Passing false turns exceptions off: a body that is not JSON gives a discarded value, for
      // which is_object() is false. The step then fails with its name and body in the message
      // instead of ending the whole table with a throw.
      auto j = json::parse(r.body, nullptr, false);
      EXPECT_TRUE(j.is_object() && j.contains("error") && j["error"].is_string()) << s.what << ": " << r.body;
    }
  }
}

TEST(CourseServerHandler, PostAnswersAPushKeyAndStoresUnderIt) {
  // No token is configured here, so the POSTs are accepted with an empty query.
  CourseServer server({.log = [](std::string_view) {}});
  auto a = server.handle("POST", "/list.json", {}, R"("first")");
  auto b = server.handle("POST", "/list.json", {}, R"("second")");
  ASSERT_EQ(a.status, 200);
  auto ka = json::parse(a.body)["name"].get<std::string>();
  auto kb = json::parse(b.body)["name"].get<std::string>();
  EXPECT_EQ(ka.size(), 20u);
  // Strictly less covers two rules at once: two keys made in quick succession must differ, and
  // they must sort in the order the values were posted.
  EXPECT_LT(ka, kb);
  // The whole node is compared, so a value stored under a key other than the answered one, or an
  // additional entry, fails too.
  EXPECT_EQ(json::parse(server.handle("GET", "/list.json", {}, "").body), (json{{ka, "first"}, {kb, "second"}}));
}

TEST(CourseServerHandler, TokenGuardsReadsInThatMode) {
  // In the default mode a configured token is asked for on writes while ordinary nodes stay
  // readable without it; this mode asks for it on every read. The wrong value "tt" begins with the
  // right one, so a comparison that stops at the token's length would be caught.
  CourseServer server({.token = "t", .tokenMode = CourseServer::TokenMode::ReadsAndWrites,
                       .log = [](std::string_view) {}});
  EXPECT_EQ(server.handle("GET", "/owner.json", {}, "").status, 401);
  EXPECT_EQ(server.handle("GET", "/owner.json", {{"auth", "t"}}, "").status, 200);
  EXPECT_EQ(server.handle("GET", "/owner.json", {{"auth", "tt"}}, "").status, 401);
}

// The root and the code indexes list every course's code: read whole only with the
// token, in every spelling of their paths; a code's own entry stays open to all.
TEST(CourseServerHandler, IndexNodesAreReadOnlyWithTheToken) {
  const std::string tree = R"({"owner":{"isSkip":"true"},"secret_code":{"abc":"pk"},"admin_secret_code":{"op":"pk"}})";
  // These all lead to the root or to one of the two code indexes: through an empty segment before
  // .json, a doubled slash, or %73, which decodes to "s". The rule therefore has to be applied to
  // the decoded, normalised path and not to the raw text.
  const char* indexes[] = {"/.json", "/secret_code.json", "/admin_secret_code.json", "/secret_code/.json",
                           "//secret_code.json", "/%73ecret_code.json", "/admin_secret_code//.json"};
  struct Setup {
    const char* what;
    CourseServer::Config config;
    Query operatorQuery;  // what the operator sends
    bool openWithout;     // index reads answered without a credential
  } setups[] = {
      {"token set", {.token = "s3cret"}, {{"auth", "s3cret"}}, false},
      {"token set, reads guarded too", {.token = "s3cret", .tokenMode = CourseServer::TokenMode::ReadsAndWrites},
       {{"auth", "s3cret"}}, false},
      {"no token, loopback (rehearsal)", {.bindAddress = "127.0.0.1"}, {}, true},
      {"no token, venue network", {.bindAddress = "0.0.0.0"}, {}, false},
  };
  // The reference is not const because the silent log is filled in here, once for all setups. The
  // config is still read after the server is built from it, so it is passed on without being
  // moved.
  for (auto& setup : setups) {
    SCOPED_TRACE(setup.what);
    setup.config.log = [](std::string_view) {};
    CourseServer server(setup.config);
    // The tree has to be in place before reads can be judged. Query is a multimap, so insert()
    // adds to an auth entry already there and does not replace it; setups with a token send the
    // same value twice.
    Query withToken = setup.operatorQuery;
    withToken.insert({"auth", "s3cret"});
    ASSERT_EQ(server.handle("PUT", "/.json", withToken, tree).status, 200);
    for (const char* path : indexes) {
      for (bool shallow : {false, true}) {
        // The wrong credential is the right token without its last character, so a match on a
        // prefix alone would show up as a 200. All three queries get the shallow flag in the
        // second round, since a shallow read of an index would list the codes just as well.
        Query none, op = setup.operatorQuery, wrong{{"auth", "s3cre"}};
        for (Query* q : {&none, &op, &wrong})
          if (shallow) q->insert({"shallow", "true"});
        const bool hasToken = !setup.config.token.empty();
        EXPECT_EQ(server.handle("GET", path, none, "").status, setup.openWithout ? 200 : 401) << path << shallow;
        EXPECT_EQ(server.handle("GET", path, wrong, "").status, setup.openWithout ? 200 : 401) << path << shallow;
        // On the venue network without a token the operator's query is empty, the same as `none`,
        // which has just been checked to answer 401; there is no successful read to look at.
        if (hasToken || setup.openWithout) {
          auto r = server.handle("GET", path, op, "");
          EXPECT_EQ(r.status, 200) << path << shallow;
          // A missing node also answers 200, with null. Ruling that out shows that the odd
          // spelling reached the real index and not some empty place beside it.
          EXPECT_NE(r.body, "null") << path << shallow;
        }
      }
    }
    // A code's own entry: open to every phone (unless every read is guarded).
    const bool childOpen = setup.config.tokenMode == CourseServer::TokenMode::Writes;
    auto entry = server.handle("GET", "/secret_code/abc.json", {}, "");
    EXPECT_EQ(entry.status, childOpen ? 200 : 401);
    if (childOpen) {
      EXPECT_EQ(entry.body, R"("pk")");
    }
    // An unknown code is not an error where entries are open: it answers null, like any missing
    // node. Where every read is guarded the refusal comes instead, so the answer does not tell
    // whether the code exists.
    EXPECT_EQ(server.handle("GET", "/secret_code/nope.json", {}, "").body, childOpen ? "null" : R"({"error":"Permission denied"})");
    EXPECT_EQ(server.handle("GET", "/admin_secret_code/op.json", {{"shallow", "true"}}, "").status, childOpen ? 200 : 401);
    EXPECT_EQ(server.handle("GET", "/owner.json", {}, "").status, childOpen ? 200 : 401);
  }
}

TEST(CourseServerHandler, OversizedBodyIs413) {
  // The limit counts the bytes of the body as sent, quotes included: "12345678" is 10 bytes and
  // passes 8, while "1234" is 6 and fits.
  CourseServer server({.bodyLimit = 8, .log = [](std::string_view) {}});
  EXPECT_EQ(server.handle("PUT", "/a.json", {}, R"("12345678")").status, 413);
  EXPECT_EQ(server.handle("PUT", "/a.json", {}, R"("1234")").status, 200);
}

TEST(CourseServerHandler, StaticFilesStayInsideTheirFolder) {
  auto dir = fs::temp_directory_path() / ("horror_static_" + std::to_string(::getpid()));
  // A run that was cut short may have left a folder under the same process id, and create_symlink
  // would fail on a link that already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "pub" / "velto" / "image");
  // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
  // file is closed before the server reads it.
  std::ofstream(dir / "pub" / "velto" / "image" / "a.png", std::ios::binary) << "PNGDATA";
  std::ofstream(dir / "secret.txt") << "outside";
  // The link itself lies inside the served folder and only its target is outside, so checking the
  // path's text is not enough: the link has to be resolved before the location is judged.
  fs::create_symlink(dir / "secret.txt", dir / "pub" / "link.txt");
  CourseServer server({.staticFolder = (dir / "pub").string(), .log = [](std::string_view) {}});
  auto ok = server.handle("GET", "/velto/image/a.png", {}, "");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "PNGDATA");
  EXPECT_EQ(ok.contentType, "image/png");
  // Paths leading outside, a folder, the root and a missing name all get the same 404, so the
  // answer does not reveal which of them exists.
  for (const char* bad : {"/../secret.txt", "/velto/../../secret.txt", "/%2E%2E/secret.txt", "/velto%2F..%2F..%2Fsecret.txt",
                          "/link.txt", "/velto", "/", "/missing.png"})
    EXPECT_EQ(server.handle("GET", bad, {}, "").status, 404) << bad;
  fs::remove_all(dir);
}

TEST(CourseServerHandler, LogPathMasksCodesAndDropsControlCharacters) {
  // Only the code is replaced; the index name and the .json suffix, where there is one, remain, so
  // a log line still shows what kind of request it was.
  EXPECT_EQ(CourseServer::logPath("/secret_code/abc123.json"), "/secret_code/***.json");
  EXPECT_EQ(CourseServer::logPath("/admin_secret_code/x"), "/admin_secret_code/***");
  EXPECT_EQ(CourseServer::logPath("/pacakge/k/set.json"), "/pacakge/k/set.json");
  // A raw line break left in the path would split one request over two log lines.
  EXPECT_EQ(CourseServer::logPath("/a\nb.json"), "/ab.json");
  EXPECT_EQ(CourseServer::logPath("/.json"), "/.json");
  // Every spelling of a code path hides the code.
  for (const char* spelling :
       {"/secret_code%2Ftarem37.json", "/secret_code%2ftarem37", "//secret_code//tarem37.json", "/%73ecret_code/tarem37.json",
        "/secret%5Fcode/tarem37.json", "/secret_code.json/tarem37.json", "/Secret_Code/tarem37.json",
        "/admin_secret_code%2F%74arem37.json", "/secret_code/tarem37/used.json", "/secret_code/%74%61%72%65%6d37.json",
        "/secret_code%2Ftarem37%zz.json", "/secret_code/tarem37%0A.json"})
    EXPECT_EQ(CourseServer::logPath(spelling).find("tarem37"), std::string::npos)
        << spelling << " -> " << CourseServer::logPath(spelling);
}

TEST(CourseServerFile, PersistsWritesAndRefusesACorruptFile) {
  auto dir = fs::temp_directory_path() / ("horror_server_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto file = (dir / "course.json").string();
  std::ofstream(dir / "seed.json") << R"({"owner":{"isSkip":"false"}})";
  {
    // The data file does not exist yet, so the tree comes from the seed. The enclosing block
    // destroys this server before the next one opens the same file.
    CourseServer server({.dataFile = file, .seedFile = (dir / "seed.json").string(), .log = [](std::string_view) {}});
    std::string error;
    ASSERT_TRUE(server.load(error)) << error;
    EXPECT_EQ(server.handle("GET", "/owner/isSkip.json", {}, "").body, R"("false")");
    EXPECT_EQ(server.handle("PUT", "/secret_code/abc.json", {}, R"("k")").status, 200);
  }
  {
    // No seed is given this time, so the code read back can only have come from the data file.
    CourseServer server({.dataFile = file, .log = [](std::string_view) {}});
    std::string error;
    ASSERT_TRUE(server.load(error)) << error;
    EXPECT_EQ(server.handle("GET", "/secret_code/abc.json", {}, "").body, R"("k")");
  }
  std::ofstream(file) << "[broken";
  CourseServer broken({.dataFile = file, .log = [](std::string_view) {}});
  std::string error;
  // start() has to report the unreadable file through `error` and return false, and requests then
  // answer 503 instead of null, which a client would take for an empty database.
  EXPECT_FALSE(broken.start(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(broken.handle("GET", "/owner.json", {}, "").status, 503);
  fs::remove_all(dir);
}

// Reads are answered from a per-thread cache of recent answers: every kind of write
// below or above a node that was read must show in the next read of it, in memory
// and through the file's committer (another thread).
TEST(CourseServerHandler, AReadAfterAnyWriteSeesTheWrite) {
  const auto dir = fs::temp_directory_path() / ("horror_server_reads_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& file : {std::string(), (dir / "course.json").string()}) {
    SCOPED_TRACE(file.empty() ? "in memory" : "file-backed");
    CourseServer server({.dataFile = file, .log = [](std::string_view) {}});
    std::string error;
    ASSERT_TRUE(server.load(error)) << error;
    const Query shallow{{"shallow", "true"}};
    // Each row gives the write and what /a.json must read as afterwards, in full and shallow.
    // Deleting /a/y/z empties y, so y disappears as well and only {"x":"2"} is left. In the row
    // that replaces the root, keys 0 and 1 read as an array in full but stay an object when
    // shallow.
    struct Step {
      const char* method;
      std::string path, body;
      std::string read, readShallow;  // of /a.json afterwards
    } steps[] = {
        {"PUT", "/a.json", R"({"x":"1"})", R"({"x":"1"})", R"({"x":"1"})"},
        {"PUT", "/a/x.json", R"("2")", R"({"x":"2"})", R"({"x":"2"})"},
        {"PATCH", "/a.json", R"({"y":{"z":"3"}})", R"({"x":"2","y":{"z":"3"}})", R"({"x":"2","y":true})"},
        {"POST", "/b.json", R"("elsewhere")", R"({"x":"2","y":{"z":"3"}})", R"({"x":"2","y":true})"},
        {"DELETE", "/a/y/z.json", "", R"({"x":"2"})", R"({"x":"2"})"},
        {"PUT", "/.json", R"({"a":{"0":"p","1":"q"}})", R"(["p","q"])", R"({"0":"p","1":"q"})"},
        {"DELETE", "/a.json", "", "null", "null"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(step.method) + " " + step.path);
      ASSERT_EQ(server.handle(step.method, step.path, {}, step.body).status, 200);
      // The second pass repeats both reads with no write in between, so an answer kept from the
      // first pass is checked as well, and a mix-up between the full and the shallow answer for
      // the same path would show.
      for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(server.handle("GET", "/a.json", {}, "").body, step.read);
        EXPECT_EQ(server.handle("GET", "/a.json", shallow, "").body, step.readShallow);
      }
    }
    server.stop();
  }
  fs::remove_all(dir);
}

// Writes that arrive together are saved together, each answered only once saved; a
// batch that cannot be saved is undone and every write in it answers 500.
TEST(CourseServerFile, WritesAreSavedInBatchesAndAFailedBatchIsUndone) {
  auto dir = fs::temp_directory_path() / ("horror_server_batch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto file = (dir / "course.json").string();
  std::vector<std::string> warnings;
  std::mutex warned;
  CourseServer server({.dataFile = file,
                       .log = [](std::string_view) {},
                       .warn = [&](std::string_view line) {
                         // The callback may run on a thread other than the test's, so appending to
                         // the vector takes a lock.
                         std::lock_guard lock(warned);
                         warnings.emplace_back(line);
                       }});
  std::string error;
  ASSERT_TRUE(server.load(error)) << error;
  std::vector<std::thread> writers;
  std::atomic<int> answered{0};
  // Eight threads store 25 keys each under their own node, from /w0/k0 to /w7/k24, so 8 * 25 = 200
  // writes must succeed and none overwrites another.
  for (int w = 0; w < 8; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < 25; ++i)
        answered += server.handle("PUT", "/w" + std::to_string(w) + "/k" + std::to_string(i) + ".json", {}, "1").status == 200;
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(answered.load(), 200);
  std::string loadError;
  // The file is read from disk while the server is still running. Calling stop() first could hide
  // a write that was answered early and saved only on shutdown.
  auto saved = DatabaseTree::loadFile(file, loadError);
  ASSERT_TRUE(saved) << loadError;
  for (int w = 0; w < 8; ++w) EXPECT_EQ((*saved)["w" + std::to_string(w)].size(), 25u) << "answered before saved";
  const auto stats = server.commitStats();
  EXPECT_EQ(stats.writes, 200);
  // How many writes share a batch depends on thread timing, so only the bound that holds in every
  // run is checked: no more batches than writes.
  EXPECT_LE(stats.batches, stats.writes);

  // The temporary file's name taken by a folder: the save fails.
  fs::create_directories(file + ".tmp");
  EXPECT_EQ(server.handle("PUT", "/w0/k0.json", {}, R"("changed")").status, 500);
  EXPECT_EQ(server.handle("DELETE", "/w1.json", {}, "").status, 500);
  // Both failed writes must be undone in memory too: the replaced value is back to 1, and the
  // deleted node has its children again.
  EXPECT_EQ(server.handle("GET", "/w0/k0.json", {}, "").body, "1") << "a write that was not saved is still read";
  EXPECT_EQ(server.handle("GET", "/w1/k3.json", {}, "").body, "1");
  // The two writes came one after the other from this thread, each answered before the next was
  // sent, so they failed as two separate batches with one warning each.
  EXPECT_EQ(warnings.size(), 2u);
  // With the name free again the same write succeeds, so a failed save does not leave the server
  // refusing later writes.
  fs::remove_all(file + ".tmp");
  EXPECT_EQ(server.handle("PUT", "/w0/k0.json", {}, R"("changed")").status, 200);
  server.stop();
  saved = DatabaseTree::loadFile(file, loadError);
  ASSERT_TRUE(saved) << loadError;
  EXPECT_EQ((*saved)["w0"]["k0"], "changed");
  fs::remove_all(dir);
}

// The file never passes the limit it is loaded under: a write that would take it past
// answers 507 before it is acknowledged, and what is there stays whole and loads again.
// A file found larger (made by hand) opens read-only, with one line saying why.
TEST(CourseServerFile, TheFileStaysWithinTheLimitItIsLoadedUnder) {
  auto dir = fs::temp_directory_path() / ("horror_server_limit_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto file = (dir / "course.json").string();
  constexpr std::size_t kLimit = 4096;
  std::vector<std::string> warnings;
  // Every server opened here uses the same file and adds to the same list of warnings; only the
  // limit differs.
  auto open = [&](std::size_t limit) {
    return std::make_unique<CourseServer>(CourseServer::Config{
        .dataFile = file, .maxFileBytes = limit, .log = [](std::string_view) {},
        .warn = [&warnings](std::string_view line) { warnings.emplace_back(line); }});
  };
  auto server = open(kLimit);
  std::string error;
  ASSERT_TRUE(server->load(error)) << error;
  // As JSON the value takes 502 bytes with its quotes. Eight of them are 4016 bytes and nine are
  // 4518, so at most eight fit under 4096 and the 20 writes are sure to reach the limit.
  const std::string value = "\"" + std::string(500, 'v') + "\"";
  int stored = 0, full = 0;
  for (int i = 0; i < 20; ++i) {
    const int status = server->handle("PUT", "/fill/k" + std::to_string(i) + ".json", {}, value).status;
    stored += status == 200;
    full += status == 507;
    EXPECT_TRUE(status == 200 || status == 507) << status;
    // The size can be checked straight after each answer because a write is answered only once it
    // is saved.
    EXPECT_LE(fs::file_size(file), kLimit);
  }
  // These two counts keep the loop from passing for nothing, with every write refused or none. The
  // lower bound is loose so that it does not depend on how the file is laid out.
  EXPECT_GT(stored, 3);
  EXPECT_GT(full, 0);
  // The content is taken before k0 is deleted; its size serves further down to choose a limit the
  // file is sure to exceed.
  const std::string whole = [&] { std::ifstream in(file); return std::string(std::istreambuf_iterator<char>(in), {}); }();
  // What was refused is not read either, and a smaller write still fits.
  EXPECT_EQ(server->handle("GET", "/fill/k19.json", {}, "").body, "null");
  EXPECT_EQ(server->handle("DELETE", "/fill/k0.json", {}, "").status, 200);
  // The assignment below builds the new server before it destroys the old one, so without this
  // stop two running servers would hold the same file for a moment.
  server->stop();
  server = open(kLimit);
  ASSERT_TRUE(server->load(error)) << error;
  EXPECT_EQ(server->handle("GET", "/fill/k1.json", {}, "").body, value);
  EXPECT_FALSE(server->readOnly());
  server->stop();

  // Under a smaller limit the same file opens read-only: reads answer, writes are 507.
  server = open(whole.size() / 2);
  ASSERT_TRUE(server->load(error)) << error;
  EXPECT_TRUE(server->readOnly());
  // The list is shared by all three servers, so exactly one line also means that the first two
  // gave no warning, not even for the writes refused with 507.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("read-only"), std::string::npos) << warnings[0];
  EXPECT_EQ(server->handle("GET", "/fill/k1.json", {}, "").body, value);
  // The body is a single byte: in read-only mode a write is refused whatever its size.
  EXPECT_EQ(server->handle("PUT", "/x.json", {}, "1").status, 507);
  server->stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace horror
