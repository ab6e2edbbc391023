// The sample course won in the window by mouse and keys only, as a person at the
// desktop plays it: `horror play` on a private X server, driven by xdotool (clicks,
// Ctrl+clicks that pin a finger, drags, keys and typing), on the real clock. Each step
// waits for what the game shows or writes to its debug log, never for a fixed time;
// the time-outs only end a run that has stopped. Positions are canvas pixels, mapped
// into the window as the window maps them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/sdl/SdlWindow.h"
#include "platform/backends/sdl/XvfbDisplay.h"

namespace horror {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Output {
  int code = -1;
  std::string text;
};

// A program to its end, no shell between.
Output runProgram(const std::vector<std::string>& args) {
  Output out;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(pipeFds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buf[1024];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.text.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool haveXdotool() { return runProgram({"xdotool", "version"}).code == 0; }

// Polls a condition until it holds or the time-out (a guard against a stopped run) passes.
bool waitUntil(const std::function<bool()>& condition, double seconds = 60) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return true;
}

class WindowCourse : public ::testing::Test {
 protected:
  // A laptop's screen: the window shrinks the phone's canvas to fit, as on most desktops,
  // and Mesa's software renderer draws half the pixels of a full-size canvas each frame.
  static void SetUpTestSuite() { xvfb_ = new XvfbDisplay("1280x800x24"); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    if (!xvfb_->started()) GTEST_SKIP() << "no X server: " << xvfb_->error();
    if (!haveXdotool()) GTEST_SKIP() << "no xdotool";
    dir_ = fs::temp_directory_path() / ("horror-window-course-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    log_ = dir_ / "debug.log";
    std::ofstream(dir_ / "phone.settings") << "local_db_path = " << (dir_ / "course-db.json").string() << "\n"
                                           << "captures_dir = " << (dir_ / "captures").string() << "\n";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("XDG_DATA_HOME", dir_.c_str(), 1);
      int out = open((dir_ / "play.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      const std::string scenes = (fs::path(HORROR_TEST_DIR).parent_path() / "scenes").string();
      std::vector<std::string> args = {HORROR_BINARY, "play", "--software", "--settings", (dir_ / "phone.settings").string(),
                                       "--store", (dir_ / "store.sqlite").string(), "--log", log_.string(), "--scenes", scenes};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(HORROR_BINARY, argv.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(waitUntil([&] {
      Output o = runProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_)});
      std::istringstream ids(o.text);
      std::string id;
      while (ids >> id) window_ = id;
      return !window_.empty() && geometry();
    })) << "no window: " << played();
  }

  void TearDown() override {
    if (HasFailure() && !window_.empty()) {
      // What the screen showed, for the failure's reader (F12 writes it to captures/).
      runProgram({"xdotool", "key", "Escape"});
      runProgram({"xdotool", "key", "F12"});
      logged("screenshot ", 10);
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // The window's size, and where the canvas lies in it (SdlWindow::layout).
  bool geometry() {
    Output o = runProgram({"xdotool", "getwindowgeometry", "--shell", window_});
    int w = 0, h = 0;
    std::istringstream lines(o.text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
    }
    if (w <= SdlWindow::kPanelWidth || h <= 0) return false;
    width_ = w;
    const float area = static_cast<float>(w - SdlWindow::kPanelWidth);
    scale_ = std::min(area / 720.0f, static_cast<float>(h) / 1280.0f);
    offsetX_ = std::floor((area - 720 * scale_) / 2);
    offsetY_ = std::floor((static_cast<float>(h) - 1280 * scale_) / 2);
    return true;
  }

  std::string played() const {
    std::ifstream in(dir_ / "play.out");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Output o = runProgram(args);
    ASSERT_EQ(o.code, 0) << args[1];
  }
  // The pointer at a canvas point.
  void moveTo(float x, float y) {
    xdo({"mousemove", "--window", window_, std::to_string(std::lround(offsetX_ + x * scale_)),
         std::to_string(std::lround(offsetY_ + y * scale_))});
  }
  void click(float x, float y) {
    moveTo(x, y);
    xdo({"click", "1"});
  }
  // Ctrl+click: puts a finger down there that stays (or lifts the one pinned there).
  void ctrlClick(float x, float y) {
    moveTo(x, y);
    xdo({"keydown", "ctrl"});
    xdo({"click", "1"});
    xdo({"keyup", "ctrl"});
  }
  void key(const std::string& name) { xdo({"key", name}); }
  // The keyboard gets keys for the Hangul syllables of the answers, as a Korean
  // keyboard's input method gives them: xdotool types a character missing from the
  // keymap by remapping a key for a moment, and the window may read the key after the
  // mapping has changed again.
  bool hangulKeys(const std::u32string& syllables) {
    const fs::path map = dir_ / "keymap.xkb";
    if (runProgram({"xkbcomp", "-w0", xvfb_->display(), map.string()}).code != 0) return false;
    std::stringstream text;
    text << std::ifstream(map).rdbuf();
    std::string xkb = text.str();
    auto symbols = xkb.find("xkb_symbols");
    auto end = symbols == std::string::npos ? symbols : xkb.find("\n};", symbols);
    if (end == std::string::npos) return false;
    std::string keys;
    int code = 230;  // keycodes the server's map leaves free
    for (char32_t c : syllables) {
      char line[64];
      std::snprintf(line, sizeof line, "    key <I%d> { [ U%04X ] };\n", code++, static_cast<unsigned>(c));
      keys += line;
    }
    xkb.insert(end + 1, keys);
    std::ofstream(map) << xkb;
    return runProgram({"xkbcomp", "-w0", map.string(), xvfb_->display()}).code == 0;
  }
  void type(const std::string& text) { xdo({"type", "--delay", "60", text}); }

  // The debug log's lines.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  // Waits for a debug-log line holding `part`, written after the one the previous wait found.
  // With a prefix, the line starts with it and holds `part` anywhere after it.
  bool logged(const std::string& part, double seconds = 60, const std::string& prefix = {}) {
    return waitUntil(
        [&] {
          auto lines = logLines();
          for (std::size_t i = cursor_; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0 && lines[i].find(part, prefix.size()) != std::string::npos) {
              cursor_ = i + 1;
              return true;
            }
          return false;
        },
        seconds);
  }
  // The last lines of the log, without the game manager's line of every scene start.
  std::string logTail() const {
    std::vector<std::string> lines;
    for (auto& l : logLines())
      if (!l.empty() && l != "GameManager") lines.push_back(l);
    std::string out;
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
  }

  static inline XvfbDisplay* xvfb_ = nullptr;
  fs::path dir_, log_;
  pid_t pid_ = -1;
  std::string window_;
  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;
  int width_ = 0;
  std::size_t cursor_ = 0;

  // The story's line (the debug log follows it) is showing; a click on the dialogue box moves on.
  bool line(const std::string& part) { return logged(part, 60, "say: "); }
  void next() { click(360, 1150); }
  bool say(const std::string& part) {
    if (!line(part)) return false;
    next();
    return true;
  }
  bool menu(int choice, const std::string& part) {
    if (!logged(part, 60, "menu: ")) return false;
    click(360, 610 + (choice - 1) * 116);
    return true;
  }
  // Clicks again and again at a control until the log shows what it does: for a
  // control that appears when its moment comes, as a player taps once it is there.
  bool clickUntil(float x, float y, const std::string& part, double seconds = 60) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      click(x, y);
      if (logged(part, 0.3)) return true;
    }
    return false;
  }
  // A click on an input field; once it has the keyboard, the text typed.
  bool field(float x, float y, const std::string& text) {
    click(x, y);
    if (!logged("keyboard: ")) return false;
    type(text);
    return true;
  }
  // Walks to the mission point, opens the AR camera and holds it on the tag.
  bool reachMission(const std::string& scene) {
    if (!logged("NAVIGATION")) return false;
    key("n");
    click(205, 1125);
    if (!logged("scene opened: 00.AR")) return false;
    // The camera arms its tag when it starts: T shows every armed tag.
    bool seen = false;
    for (int i = 0; i < 20 && !seen; ++i) {
      key("t");
      seen = logged("AR SEEN", 0.5);
    }
    if (!seen || !logged("scene opened: " + scene)) return false;
    key("t");  // the tag out of sight again
    return true;
  }
  // Points, then the quiz between missions.
  bool claimAndAnswer(float claimY, float answerY) {
    if (!clickUntil(360, claimY, "QUIZ")) return false;
    click(360, answerY);
    return true;
  }
  // A right-drag turns the phone: 0.25 degrees a pixel, right turns right.
  void look(int dx) {
    const int startX = dx < 0 ? width_ - 20 : 20;  // inside the window, room to drag
    xdo({"mousemove", "--window", window_, std::to_string(startX), "600"});
    xdo({"mousedown", "3"});
    for (int moved = 0; moved != dx;) {
      int step = std::clamp(dx - moved, -60, 60);
      xdo({"mousemove_relative", "--", std::to_string(step), "0"});
      moved += step;
    }
    xdo({"mouseup", "3"});
  }
  // A drag paced as a hand moves, a few pixels a frame.
  void dragTo(float x0, float y0, float x1, float y1, int steps) {
    for (int i = 1; i <= steps; ++i) {
      moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  }
};

#define STEP(what) \
  ASSERT_TRUE(what) << #what << " (window " << window_ << ", scale " << scale_ << ")\n--- log:\n" << logTail()

TEST_F(WindowCourse, WonByMouseAndKeys) {
  // The title: the sample course's code.
  STEP(logged("TITLE SHOWN"));
  STEP(geometry());  // the window has taken the phone's shape by now
  xdo({"windowfocus", "--sync", window_});
  STEP(hangulKeys(U"모나리자거울벤치근처그림저주해제"));
  STEP(field(280, 1010, "tarem37"));
  click(540, 1010);
  STEP(logged("COURSE READY"));

  // 03.Nonsense: a riddle, a door's word and the bomb's six words.
  STEP(reachMission("03.Nonsense"));
  STEP(say("교실 문이"));
  STEP(say("칠판 위 분필이"));
  STEP(menu(1, "수수께끼를"));
  STEP(line("항상 웃고"));
  STEP(field(360, 465, "모나리자"));
  click(230, 580);
  next();  // the riddle's line goes once it is answered
  STEP(say("분필이 멈췄다"));
  STEP(say("칠판에 새 글자가"));
  STEP(field(360, 465, "거울"));
  click(360, 580);
  STEP(say("등불에 푸른 불이"));
  STEP(say("낡은 시계"));
  click(360, 955);
  // The words the clock calls with this seed, and the buttons that show them.
  const float buttons[] = {305, 650, 75, 420, 535, 190};
  for (int k = 0; k < 6; ++k) {
    const std::string done = k < 5 ? std::to_string(k) : std::string("say: 시계가 멈췄다");
    bool answered = false;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!answered && Clock::now() < end) {
      click(buttons[k], 695);
      answered = waitUntil(
          [&] {
            auto lines = logLines();
            for (std::size_t i = cursor_; i < lines.size(); ++i) {
              if (lines[i] == done || (k == 5 && lines[i].find(done) != std::string::npos)) {
                cursor_ = k == 5 ? i : i + 1;
                return true;
              }
            }
            return false;
          },
          0.25);
    }
    STEP(answered) << "word " << k;
  }
  STEP(say("시계가 멈췄다"));
  STEP(say("재밌었어"));
  STEP(claimAndAnswer(735, 650));

  // 03.Spell: three spells from the course's places.
  STEP(reachMission("03.Spell"));
  STEP(say("음악실 칠판에"));
  STEP(say("세 개의 주문을"));
  STEP(menu(1, "주문서를 펼친다"));
  STEP(say("주문마다 적힌"));
  STEP(field(360, 745, "벤치근처"));
  click(360, 860);
  STEP(say("첫 번째 주문이"));
  STEP(field(360, 745, "그림자"));
  click(360, 860);
  STEP(say("두 번째 주문"));
  STEP(field(205, 745, "저주"));
  STEP(field(515, 745, "해제"));
  click(360, 860);
  STEP(say("마지막 주문이"));
  STEP(say("약속은 지키지"));
  STEP(claimAndAnswer(735, 770));

  // 03.Mugoonghwa: the eye held shut by a pinned finger while the mouse takes the key;
  // a shake; stop and go.
  STEP(reachMission("03.Mugoonghwa"));
  STEP(say("운동장 끝"));
  STEP(say("무궁화 꽃이"));
  STEP(menu(1, "다가간다"));
  STEP(say("땅 위에서 커다란 눈"));
  ctrlClick(232, 640);
  click(488, 640);
  STEP(line("열쇠가 얼음처럼"));
  ctrlClick(232, 640);  // the pinned finger lifts
  next();
  STEP(say("목말라"));
  key("x");
  STEP(say("거품이 넘쳐"));
  STEP(say("이제 놀자"));
  click(360, 815);
  STEP(clickUntil(360, 955, "술래의 어깨를", 120));
  next();
  STEP(say("다음엔 네가 술래야"));
  STEP(claimAndAnswer(735, 890));

  // 03.Puzzle: the room looked round by right-drags.
  STEP(reachMission("03.Puzzle"));
  STEP(say("눈을 떠 보니"));
  STEP(say("칠판에 분필로"));
  STEP(say("휴대폰을 돌려"));
  look(-180);  // the desk, 45 degrees to the left
  click(614, 848);
  STEP(say("꺼져 있던 노트북이"));
  STEP(menu(2, "민수"));
  STEP(say("화면 가득 사진"));
  STEP(say("사진 속 소녀가"));
  look(720);  // the chest, behind to the right
  click(464, 829);
  STEP(logged("chest03"));  // the chest takes the tap and shows its keypad
  for (auto [x, y] : {std::pair{220, 620}, {220, 480}, {220, 760}, {500, 760}}) click(x, y);
  STEP(say("딸깍"));
  STEP(say("열쇠를 챙겼다"));
  look(-540);  // the door, straight ahead
  click(544, 708);
  STEP(say("열쇠가 돌아가고"));
  STEP(say("등 뒤에서"));
  STEP(claimAndAnswer(775, 690));
  STEP(say("정답이다"));

  // 04.Final: the maze by tilting, the bear upright, and the plank held aside by a
  // pinned finger while the mouse takes the talisman under it.
  STEP(reachMission("04.Final"));
  STEP(say("마지막 장소다"));
  STEP(say("여기까지 와 줬구나"));
  STEP(say("바닥에 그려진 미로"));
  STEP(say("벽이나 보라색 틈에"));
  for (int i = 0; i < 6; ++i) key("l");  // on its right edge
  STEP(logged("MAZE CLEAR"));
  key("f");
  STEP(say("구슬이 출구에"));
  STEP(say("곰 인형의 목이"));
  key("u");
  STEP(logged("BEAR UPRIGHT"));
  key("f");
  STEP(say("인형의 눈알이"));
  STEP(say("피아노 아래에 썩은 판자가"));
  moveTo(360, 768);
  xdo({"keydown", "ctrl"});
  xdo({"mousedown", "1"});
  dragTo(360, 768, 616, 768, 8);
  xdo({"mouseup", "1"});
  xdo({"keyup", "ctrl"});
  click(360, 768);
  STEP(logged("TALISMAN"));
  ctrlClick(616, 768);  // the pinned finger lifts
  STEP(say("부적을 떼어 내자"));
  STEP(say("피아노 뚜껑 틈으로"));
  STEP(menu(1, "피아노를 부순다"));
  STEP(say("피아노가 산산조각"));
  STEP(say("고마워"));
  STEP(say("강당의 불이"));
  STEP(claimAndAnswer(775, 990));
  STEP(say("마지막 문이 열린다"));
  STEP(say("모든 미션이 끝났다"));
  STEP(logged("scene opened: 05.Ending"));
  STEP(logged("ENDING"));
}

}  // namespace
}  // namespace horror
