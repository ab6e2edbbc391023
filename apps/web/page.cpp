// The game in the phone's browser: the same Host as natively (engine, game, store,
// database), in the SDL window drawn with WebGL 2, on the browser's sensors, one frame
// per animation frame of the page.
//
// Files: the scenes and fonts come packed in horror.data (mounted at /scenes, /fonts);
// the store lives in /store, the browser's IndexedDB through emscripten's IDBFS, which
// the shell (shell.html) loads before main() runs. Every store flush the engine makes
// (each scene load, the flush interval, leaving the page) is followed by a sync of /store
// to IndexedDB, so a reload or a closed tab resumes the run as a restart does.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "Host.h"
#include "course/PictureAddress.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/backends/web/BrowserCamera.h"
#include "platform/backends/web/BrowserSensors.h"
#include "platform/backends/web/FetchTransfer.h"
#include "platform/script/Script.h"

using namespace horror;

namespace {

constexpr char kStoreDir[] = "/store";
constexpr char kStoreFile[] = "/store/store.sqlite";
constexpr char kSettingsFile[] = "/settings.txt";

struct Page {
  std::unique_ptr<Host> host;
  std::shared_ptr<SdlWindow> window;
  long long storeStamp = -1;  // size and time of the store's files at the last sync
  double lastSync = 0;        // page time of the last sync, in seconds
  bool firstFrameTold = false;
  bool scriptLines = false;  // ?script=1: the page takes play-script lines (horror_script_line)
  std::string scene;  // the active scene last told to the page
  bool typing = false;  // a game field has the keyboard: the page's text field is shown
};
Page page;

// clang-format off
EM_JS(char*, jsPageSetting, (const char* name), {
  // ?database=URL picks another database; ?database=local keeps the course in the browser;
  // ?seed=N the random seed (as --seed natively); ?log=1 the debug log in the console.
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  const text = v === null ? (UTF8ToString(name) === "database" ? location.origin : "") : v;
  const n = lengthBytesUTF8(text) + 1, p = _malloc(n);
  stringToUTF8(text, p, n);
  return p;
});

EM_JS(void, jsSyncStore, (), {
  if (Module.horrorSyncing) { Module.horrorSyncAgain = true; return; }
  Module.horrorSyncing = true;
  FS.syncfs(false, (err) => {
    Module.horrorSyncing = false;
    if (err) {
      // A full quota (or storage switched off): one notice; the game goes on in memory.
      if (!Module.horrorStoreNoticeShown) {
        Module.horrorStoreNoticeShown = true;
        console.error("store: the browser refused to keep the saved game (" + err + ")");
        if (Module.horrorNotice) Module.horrorNotice("저장 공간이 가득 차서 진행 상황을 저장할 수 없습니다. 게임은 계속됩니다.");
      }
    }
    if (Module.horrorSyncAgain) { Module.horrorSyncAgain = false; _horror_sync_store(); }
  });
});

EM_JS(void, jsWatchLeaving, (), {
  const leave = () => _horror_page_hidden();
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") leave(); });
  window.addEventListener("pagehide", leave);
});

EM_JS(void, jsScene, (const char* name), {
  // The name is also kept for the acceptance run (as `expect scene` reads it natively).
  Module.horrorSceneName = UTF8ToString(name);
  if (Module.horrorScene) Module.horrorScene(Module.horrorSceneName);
});

EM_JS(void, jsShowTextField, (int on), {
  // Shown only while a game field has the keyboard, so that it covers no button the
  // rest of the time; focused then, which brings up the phone's keyboard.
  const field = document.getElementById("text");
  if (!field) return;
  field.style.display = on ? "block" : "none";
  if (on) field.focus({preventScroll: true}); else field.blur();
});

EM_JS(void, jsMainStarted, (), {
  // Where the time to the first frame goes (the acceptance run prints it).
  Module.horrorMainMs = performance.now();
});

EM_JS(void, jsMark, (const char* what), {
  // The steps from main() to the first frame, for tests/web/browser/firstframe.mjs.
  (Module.horrorMarks = Module.horrorMarks || []).push([UTF8ToString(what), performance.now()]);
});

EM_JS(char*, jsPageOrigin, (), {
  const n = lengthBytesUTF8(location.origin) + 1, p = _malloc(n);
  stringToUTF8(location.origin, p, n);
  return p;
});

EM_JS(int, jsOnLoopback, (), {
  return ["127.0.0.1", "localhost", "[::1]"].includes(location.hostname) ? 1 : 0;
});

EM_JS(void, jsKeepPictures, (const char* urls), {
  if (Module.horrorKeepPictures) Module.horrorKeepPictures(JSON.parse(UTF8ToString(urls)));
});

EM_JS(void, jsFirstFrame, (), {
  if (Module.horrorFirstFrame) Module.horrorFirstFrame(performance.now());
});
// clang-format on

long long storeStamp() {
  long long stamp = 0;
  for (const char* suffix : {"", "-journal"}) {
    struct stat st {};
    if (stat((std::string(kStoreFile) + suffix).c_str(), &st) == 0)
      stamp = stamp * 31 + static_cast<long long>(st.st_size) * 1000003 + static_cast<long long>(st.st_mtime);
  }
  return stamp;
}

// At once when the store's files changed in size or time, else once a second: a flush
// inside the same second that leaves the file as long as it was changes neither, and
// a sync of unchanged files writes nothing.
void syncIfChanged() {
  const long long stamp = storeStamp();
  const double now = emscripten_get_now() / 1000;
  if (stamp == page.storeStamp && now - page.lastSync < 1) return;
  page.storeStamp = stamp;
  page.lastSync = now;
  jsSyncStore();
}

void frame() {
  if (!page.firstFrameTold) jsMark("frame");
  page.host->engine().step();
  if (!page.firstFrameTold) jsMark("stepped");
  syncIfChanged();
  updateSensorButton();
  // The page takes a new build only at the title (between runs).
  if (const std::string& scene = page.host->engine().activeSceneName(); scene != page.scene) {
    page.scene = scene;
    jsScene(scene.c_str());
  }
  // The window starts text input while a field has the keyboard (SdlWindow).
  if (const bool typing = SDL_IsTextInputActive(); typing != page.typing) {
    page.typing = typing;
    jsShowTextField(typing ? 1 : 0);
  }
  if (!page.firstFrameTold) {
    page.firstFrameTold = true;
    jsFirstFrame();
  }
}

// The web addresses of pictures anywhere in a course node (spell and place pictures),
// as the game will fetch them.
void findPictures(const json& value, const Settings& settings, json& out) {
  if (value.is_object() || value.is_array()) {
    for (const json& v : value) findPictures(v, settings, out);
    return;
  }
  if (!value.is_string()) return;
  const std::string s = PictureAddress::resolve(settings, value.get_ref<const std::string&>());
  if (s.rfind("http://", 0) != 0 && s.rfind("https://", 0) != 0) return;
  std::string lower = s.substr(0, s.find_first_of("?#"));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".gif"})
    if (lower.size() > std::strlen(ext) && lower.compare(lower.size() - std::strlen(ext), std::string::npos, ext) == 0) {
      out.push_back(s);
      return;
    }
}

std::string setting(const char* name) {
  char* p = jsPageSetting(name);
  std::string s = p;
  free(p);
  return s;
}

std::string pageOrigin() {
  char* p = jsPageOrigin();
  std::string s = p;
  free(p);
  return s;
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void horror_sync_store() { jsSyncStore(); }
// The page is hidden (another app, a locked phone, a closed tab): flush now, as a phone
// app does when it is suspended, and keep it.
EMSCRIPTEN_KEEPALIVE void horror_page_hidden() {
  if (!page.host) return;
  page.host->engine().store().flush();
  syncIfChanged();
}
// The page is taking a new build (shell.html): no request leaves it until it loads again.
EMSCRIPTEN_KEEPALIVE void horror_end_requests() { endRequests(); }
}

int main() {
  jsMainStarted();
  // The database on the page's own origin (horror serve), unless the address says otherwise.
  {
    std::ofstream settings(kSettingsFile);
    const std::string db = setting("database");
    if (db != "local") settings << "database_url = " << db << "\n";
    // A course kept in the browser takes its sample pictures from the page's server.
    else settings << "image_base_url = " << pageOrigin() << "/\n";
    settings << "local_db_path = " << kStoreDir << "/course-db.json\n";
  }
  HostOptions o;
  if (const std::string seed = setting("seed"); !seed.empty()) o.seed = std::strtoull(seed.c_str(), nullptr, 10);
  o.realTime = true;
  // The debug log has lines every frame (components that log as they update): in the
  // browser's console only when asked (?log=1, as the browser runs do); warnings always.
  o.logToStderr = setting("log") == "1";
  o.settingsFile = kSettingsFile;
  o.storePath = kStoreFile;
  o.scenePaths = {"/scenes"};
  SdlWindowOptions wo;
  wo.panel = false;
  wo.title = "horror";
  page.window = std::make_shared<SdlWindow>(wo);
  auto openError = std::make_shared<std::optional<std::string>>();
  o.onEngine = [openError](Engine& e) {
    jsMark("engine");
    if (!page.window->window() && !*openError) *openError = page.window->open(e);
    if (!*openError) page.window->attach(e);
    jsMark("window");
    installBrowserSensors(e);
    installBrowserCamera(e);
    jsMark("sensors");
  };
  // A course node read from the database: its pictures are kept by the service worker
  // now, so that the missions show them without a network later.
  o.onKeptRead = [](const std::vector<std::string>&, const json& value) {
    json urls = json::array();
    if (page.host) findPictures(value, page.host->engine().settings(), urls);
    if (!urls.empty()) jsKeepPictures(urls.dump().c_str());
  };
  // Play-script lines can set anything (the master key among them): a test's tool on
  // the machine itself, never on a phone at a venue.
  page.scriptLines = setting("script") == "1" && jsOnLoopback();
  page.host = std::make_unique<Host>(o);
  jsMark("host");
  auto err = page.host->start();
  jsMark("started");
  if (*openError) std::cerr << "no canvas: " << **openError << "\n";
  if (err) std::cerr << "start: " << *err << "\n";
  page.storeStamp = storeStamp();
  jsWatchLeaving();
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}

// The page's text field (shell.html): committed text, and the keys that edit, as SDL
// events, so the window types them into the focused field as natively.
extern "C" {
EMSCRIPTEN_KEEPALIVE void horror_type_text(const char* utf8) {
  std::string text = utf8;
  // SDL's text events carry at most 31 bytes each: split on character bounds.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = 0;
    while (at + n < text.size()) {
      std::size_t len = 1;
      const auto c = static_cast<unsigned char>(text[at + n]);
      if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
      if (n + len > sizeof(SDL_TextInputEvent::text) - 1) break;
      n += len;
    }
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, text.data() + at, n);
    SDL_PushEvent(&e);
    at += n;
  }
}

// One play-script line (docs/scripts.md) on the running game, between two of the page's
// frames: what a browser run drives the missions with. Answers "" when it held, else why
// not (malloc'd: the caller frees it). Only on a page opened with ?script=1 on this
// machine (127.0.0.1, localhost).
EMSCRIPTEN_KEEPALIVE char* horror_script_line(const char* text) {
  std::string out;
  if (!page.scriptLines || !page.host) {
    out = "play-script lines need the address ?script=1 on this machine (127.0.0.1 or localhost)";
  } else if (auto parsed = parseScriptLine(text, 1); std::holds_alternative<std::string>(parsed)) {
    out = std::get<std::string>(parsed);  // checked as a script file's lines are
  } else if (const ScriptLine& line = std::get<ScriptLine>(parsed); !line.command.empty()) {
    if (auto failed = runScriptLine(line, *page.host)) out = *failed;
  }
  return strdup(out.c_str());
}

EMSCRIPTEN_KEEPALIVE void horror_type_key(int key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key == 8 ? SDLK_BACKSPACE : SDLK_RETURN;
    e.key.keysym.scancode = key == 8 ? SDL_SCANCODE_BACKSPACE : SDL_SCANCODE_RETURN;
    SDL_PushEvent(&e);
  }
}
}
