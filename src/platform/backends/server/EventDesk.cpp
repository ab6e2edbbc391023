/*
 * Keeps an in-memory copy of the operator's notices and corrections for a course and uses it to
 * refuse or enrich phone reports, answer the phones' read of the messages, and serve the
 * operator's page and the big screen. load() fills the copy from the store on first use, under
 * mutex_. An operator call that writes checks its input, takes writing_, looks at the copy under a
 * short mutex_ lock, writes to the store with mutex_ free, and then locks again to bring the copy
 * up to date. Where both locks are needed, writing_ comes first; the opposite order could
 * deadlock. Corrections and changes of the event's state also leave an audit entry.
 */
#include "platform/backends/server/EventDesk.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/core/BoundedJson.h"
#include "platform/services/Database.h"
#include "platform/services/PushKeyGenerator.h"

namespace horror {

namespace {
using json = nlohmann::json;
using Response = EventDesk::Response;

// The replace handler turns bytes that are not UTF-8 into U+FFFD; with the default handler dump()
// would throw on such text, and stored or echoed strings may hold it. The -1 keeps the JSON on one
// line.
Response answer(int status, const json& body) {
  return {status, body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json", {}};
}
Response refuse(int status, const std::string& why) { return answer(status, {{"error", why}}); }

// Guards the get<>() calls on stored or received values: nlohmann's get<double>() throws on a
// string or an object, so a value of the wrong type has to be sorted out first.
bool isNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Two lowercase digits per byte, high half first: 0xAF gives "af".
std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The text as typed, without blanks around it; nullopt when it is no text.
std::optional<std::string> textField(const json& body, const char* key) {
  // A missing key or a non-string gives nullopt, while a text of blanks alone gives "", so callers
  // can tell "not sent" from "sent empty". For "  a b " the first and last non-blank are at 2 and
  // 4, and substr(2, 3) gives "a b".
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  std::string s = it->get<std::string>();
  auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The loop variable is unsigned so that UTF-8 bytes from 0x80 up are not negative and do not count
// as below 0x20. Tab and carriage return are refused even where newlines are allowed.
bool hasControl(const std::string& s, bool allowNewline) {
  for (unsigned char c : s)
    if ((c < 0x20 && !(allowNewline && c == '\n')) || c == 0x7f) return true;
  return false;
}

const char* kStates[] = {"running", "paused", "ended"};
}  // namespace

EventDesk::EventDesk(Store store, Settings settings, std::string linkSecret, std::function<std::int64_t()> clock)
    : store_(std::move(store)), settings_(settings), linkSecret_(std::move(linkSecret)), clock_(std::move(clock)) {
  // stamp() casts trailLength to size_t when it trims, where a negative number would become a huge
  // limit. 0 is a valid setting and turns trails off.
  settings_.trailLength = std::clamp(settings_.trailLength, 0, 1000);
}

// Milliseconds since the Unix epoch, from the injected clock if there is one. Message expiry,
// "received" and the audit times share this unit.
std::int64_t EventDesk::now() const {
  if (clock_) return clock_();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::size_t> EventDesk::characters(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the sequence: 0xEA matches the three-byte pattern, so EA
    // B0 80 is one character. A continuation byte in lead position matches no pattern and gives 0,
    // which ends the count with nullopt, as does a sequence cut off by the end of the text.
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    i += len;
    ++n;
  }
  return n;
}

std::string EventDesk::newId() {
  // One generator per thread, so newId() needs no lock of its own: sendMessage() calls it under
  // mutex_, audit() without.
  static thread_local PushKeyGenerator keys;
  return keys.next(static_cast<std::uint64_t>(now()));
}

// The caller must hold mutex_ and check `loaded` before trusting the content. The reference stays
// valid after later insertions because courses_ is a std::map and its entries are not erased.
EventDesk::Course& EventDesk::load(const std::string& course) {
  Course& c = courses_[course];
  if (c.loaded) return c;
  // Read once per course and run of the server; from then on this copy is written through.
  auto n = store_("GET", {"notices", course}, "");
  auto k = store_("GET", {"corrections", course}, "");
  // Both reads must succeed before the copy counts as loaded. After a failure the entry stays
  // unloaded and the next call tries again, so a passing store error is not remembered as "no
  // corrections".
  if (n.status == 200 && k.status == 200) {
    json nv = parseBoundedJson(n.body).value_or(json()), kv = parseBoundedJson(k.body).value_or(json());
    c.notices = nv.is_object() ? nv : json::object();
    c.corrections = kv.is_object() ? kv : json::object();
    c.loaded = true;
  }
  return c;
}

// Builds what the leaderboard may know of a correction, leaving the reset counter out. Neutral
// values are dropped: {"adjust": 0, "disqualified": false, "reset": 2} gives null, which callers
// take as "nothing to show".
json EventDesk::operatorPart(const Course& c, const std::string& team) const {
  auto it = c.corrections.find(team);
  if (it == c.corrections.end() || !it->is_object()) return nullptr;
  json out = json::object();
  if (auto a = it->find("adjust"); a != it->end() && isNumber(*a) && a->get<double>() != 0) out["adjust"] = *a;
  if (auto d = it->find("disqualified"); d != it->end() && d->is_boolean() && d->get<bool>()) out["disqualified"] = true;
  return out.empty() ? json(nullptr) : out;
}

// Only asks and leaves the report as it is. stamp() runs the same check again, so an event that
// ends or a team that is reset between the two calls is still noticed.
std::optional<Response> EventDesk::admit(const std::string& course, const std::string& team, const json& report) {
  std::lock_guard lock(mutex_);
  return refusal(load(course), team, report);
}

// Needs mutex_ held, since it reads the shared copy. Of the event states only "ended" refuses a
// report; a paused event still takes them.
std::optional<Response> EventDesk::refusal(const Course& c, const std::string& team, const json& report) const {
  if (!c.loaded) return refuse(503, "the event's record cannot be read now");
  const json& event = c.notices.value("event", json::object());
  if (event.is_object() && event.value("state", "") == "ended") return refuse(409, "the event has ended");
  std::int64_t resetWanted = 0;
  if (auto k = c.corrections.find(team); k != c.corrections.end() && k->is_object() && isNumber(k->value("reset", json(0))))
    resetWanted = k->value("reset", json(0)).get<std::int64_t>();
  // A report without a numeric "reset" counts as 0, so phones of a team that was never reset pass
  // (0 < 0 is false). After the second reset the team's number is 2, and a phone still sending 1
  // is refused until it sends 2.
  std::int64_t resetTaken = report.contains("reset") && isNumber(report["reset"]) ? report["reset"].get<std::int64_t>() : 0;
  if (resetTaken < resetWanted) return refuse(409, "the team was reset; the phone starts its run again");
  return std::nullopt;
}

std::optional<Response> EventDesk::stamp(const std::string& course, const std::string& team, json& report) {
  std::lock_guard lock(mutex_);
  Course& c = load(course);
  if (auto no = refusal(c, team, report)) return no;
  const std::int64_t t = now();
  // Erased first because "trail" and "operator" are set again only under conditions; without this,
  // a phone's own values would be stored whenever the server has none to add.
  report.erase("received");
  report.erase("trail");
  report.erase("operator");
  report["received"] = t;
  if (json part = operatorPart(c, team); !part.is_null()) report["operator"] = std::move(part);

  auto found = c.trails.find(team);
  // trailTeams_ counts trails over all courses together. Once the cap is reached, a team without a
  // trail in memory has its reports stored without one, while teams already held go on.
  if (found == c.trails.end() && trailTeams_ < settings_.trailTeams) {
    // First report since the server started: the trail the node already holds goes on.
    std::deque<json> kept;
    auto stored = store_("GET", {"teams", course, team, "trail"}, "");
    json v = stored.status == 200 ? parseBoundedJson(stored.body).value_or(json()) : json();
    if (v.is_array())
      for (auto& p : v)
        if (p.is_object() && isNumber(p.value("lat", json())) && isNumber(p.value("lon", json()))) kept.push_back(p);
    found = c.trails.emplace(team, std::move(kept)).first;
    ++trailTeams_;
  }
  if (found != c.trails.end() && settings_.trailLength > 0) {
    std::deque<json>& trail = found->second;
    const json& fix = report.value("fix", json());
    if (fix.is_object() && isNumber(fix.value("lat", json())) && isNumber(fix.value("lon", json()))) {
      const double lat = fix["lat"].get<double>(), lon = fix["lon"].get<double>();
      // A team standing still adds nothing, so the last entry keeps the time it first reached that
      // spot. With trailLength 30, the 31st position pushes out the oldest.
      if (trail.empty() || trail.back()["lat"].get<double>() != lat || trail.back()["lon"].get<double>() != lon)
        trail.push_back({{"lat", lat}, {"lon", lon}, {"t", t}});
      while (trail.size() > static_cast<std::size_t>(settings_.trailLength)) trail.pop_front();
    }
    // Attached even when this report has no usable fix, so the stored report keeps the earlier
    // positions.
    if (!trail.empty()) report["trail"] = json(std::vector<json>(trail.begin(), trail.end()));
  }
  return std::nullopt;
}

Response EventDesk::notices(const std::string& course) {
  std::lock_guard lock(mutex_);
  Course& c = load(course);
  if (!c.loaded) return refuse(503, "the messages cannot be read now");
  const std::int64_t t = now();
  json out = {{"now", t}, {"messages", json::object()}};
  if (c.notices.contains("event")) out["event"] = c.notices["event"];
  if (c.notices.contains("resets")) out["resets"] = c.notices["resets"];
  if (auto m = c.notices.find("messages"); m != c.notices.end() && m->is_object())
    for (auto& [id, msg] : m->items())
      if (msg.is_object() && isNumber(msg.value("expires", json(0))) && msg["expires"].get<std::int64_t>() > t)
        out["messages"][id] = msg;
  return answer(200, out);
}

Response EventDesk::operatorCall(const std::string& method, const std::string& course, const std::vector<std::string>& rest,
                                 const std::string& body, const std::string& who) {
  // The key is checked before it becomes part of a store path. State and message deletion are
  // routed before the body is parsed, as they do not use one.
  if (!isValidDatabaseKey(course)) return refuse(400, "not a course key");
  if (method == "GET" && rest.size() == 1 && rest[0] == "state") return state(course);
  if (method == "DELETE" && rest.size() == 2 && rest[0] == "message") return clearMessage(course, rest[1]);
  if (method != "POST" || rest.size() != 1) return refuse(404, "not found");
  json v = parseBoundedJson(body).value_or(json());
  if (!v.is_object()) return refuse(400, "the body must be a JSON object");
  if (rest[0] == "message") return sendMessage(course, v);
  if (rest[0] == "correction") return correct(course, v, who);
  if (rest[0] == "event") return setEvent(course, v, who);
  return refuse(404, "not found");
}

Response EventDesk::state(const std::string& course) {
  json auditLog = json::array();
  // Read before mutex_ is taken, so that phone reports do not wait while the audit log is fetched
  // and sorted.
  auto a = store_("GET", {"audit", course}, "");
  json av = a.status == 200 ? parseBoundedJson(a.body).value_or(json()) : json();
  if (av.is_object())
    for (auto& [id, e] : av.items())
      if (e.is_object()) {
        json entry = e;
        entry["id"] = id;
        auditLog.push_back(std::move(entry));
      }
  // Oldest first; an entry without a time counts as 0 and comes to the front.
  std::sort(auditLog.begin(), auditLog.end(), [](const json& x, const json& y) {
    return x.value("time", json(0)).get<double>() < y.value("time", json(0)).get<double>();
  });
  std::lock_guard lock(mutex_);
  Course& c = load(course);
  if (!c.loaded) return refuse(503, "the event's record cannot be read now");
  json out = {{"now", now()},
              {"event", c.notices.value("event", json(nullptr))},
              {"messages", c.notices.value("messages", json::object())},
              {"corrections", c.corrections},
              {"audit", std::move(auditLog)},
              {"settings",
               {{"quietAfterMinutes", settings_.quietAfterMinutes},
                {"lostAfterMinutes", settings_.lostAfterMinutes},
                {"trailLength", settings_.trailLength},
                {"messageMinutes", settings_.messageMinutes},
                {"messageChars", kMessageChars},
                {"reasonChars", kReasonChars}}}};
  if (!linkSecret_.empty()) out["board"] = "/board/" + course + "?k=" + boardKey(course);
  return answer(200, out);
}

// Input is checked before any lock is taken. An operator's text is counted in code points, so the
// limit is the same for Korean and Latin letters although their byte lengths differ.
Response EventDesk::sendMessage(const std::string& course, const json& body) {
  auto text = textField(body, "text");
  if (!text) return refuse(400, "메시지가 없습니다");
  auto n = characters(*text);
  // nullopt means the bytes are not UTF-8. An empty text is valid UTF-8 with 0 characters and
  // falls to the length check below.
  if (!n) return refuse(400, "메시지에 글자가 아닌 바이트가 있습니다");
  if (*n == 0 || *n > kMessageChars)
    return refuse(400, "메시지는 1~" + std::to_string(kMessageChars) + "자입니다 (지금 " + std::to_string(*n) + "자)");
  if (hasControl(*text, true)) return refuse(400, "메시지에 제어 문자가 있습니다");
  int minutes = settings_.messageMinutes;
  if (body.contains("minutes")) {
    if (!body["minutes"].is_number_integer() || body["minutes"].get<int>() < 1 || body["minutes"].get<int>() > 24 * 60)
      return refuse(400, "유효 시간은 1~1440분입니다");
    minutes = body["minutes"].get<int>();
  }
  std::string to;
  if (body.contains("to") && !body["to"].is_null()) {
    auto t = textField(body, "to");
    if (!t || !isValidDatabaseKey(*t)) return refuse(400, "받는 팀의 ID가 맞지 않습니다");
    to = *t;
  }
  // Held to the end, so the count of messages checked below cannot be outrun by a second operator
  // sending at the same time.
  std::lock_guard writing(writing_);
  std::vector<std::string> gone;
  std::string id;
  json msg;
  {
    std::lock_guard lock(mutex_);
    Course& c = load(course);
    if (!c.loaded) return refuse(503, "the event's record cannot be read now");
    const std::int64_t t = now();
    // value() returns a copy, so the loop works on a snapshot and only collects ids; the shared
    // copy changes after the store has been written.
    const json messages = c.notices.value("messages", json::object());
    // Messages expired for a day go; the rest are the page's list.
    if (messages.is_object())
      for (auto& [mid, m] : messages.items())
        if (!m.is_object() || m.value("expires", json(0)).get<double>() < static_cast<double>(t) - 86400000.0)
          gone.push_back(mid);
    // Messages about to be deleted do not count: with 101 held and 3 of them in `gone`, 98 remain
    // and the new one is accepted. Those expired for less than a day still take a place.
    if (messages.is_object() && messages.size() - gone.size() >= kMessagesKept)
      return refuse(409, "보낸 메시지가 너무 많습니다: 지난 메시지를 지우세요");
    id = newId();
    // 30 minutes become 1,800,000 ms after t.
    msg = {{"text", *text}, {"time", t}, {"expires", t + static_cast<std::int64_t>(minutes) * 60000}};
    if (!to.empty()) msg["to"] = to;
  }
  for (auto& old : gone) store_("DELETE", {"notices", course, "messages", old}, "");
  auto w = store_("PUT", {"notices", course, "messages", id}, msg.dump());
  std::lock_guard lock(mutex_);
  // Direct indexing is enough here: load() succeeded above and entries are not removed. "messages"
  // is null if the course had none yet, hence the change to an object before the insertion.
  json& messages = courses_[course].notices["messages"];
  if (!messages.is_object()) messages = json::object();
  for (auto& old : gone) messages.erase(old);
  if (w.status != 200) return refuse(w.status, "메시지를 저장하지 못했습니다");
  messages[id] = msg;
  return answer(200, {{"id", id}, {"message", msg}});
}

// The existence check answers 404 without a store write. writing_ stays held between the check and
// the erase, so no other operator call can take the message away in between.
Response EventDesk::clearMessage(const std::string& course, const std::string& id) {
  if (!isValidDatabaseKey(id)) return refuse(400, "not a message id");
  std::lock_guard writing(writing_);
  {
    std::lock_guard lock(mutex_);
    Course& c = load(course);
    if (!c.loaded) return refuse(503, "the event's record cannot be read now");
    if (!c.notices.contains("messages") || !c.notices["messages"].contains(id)) return refuse(404, "그런 메시지가 없습니다");
  }
  auto w = store_("DELETE", {"notices", course, "messages", id}, "");
  if (w.status != 200) return refuse(w.status, "메시지를 지우지 못했습니다");
  std::lock_guard lock(mutex_);
  courses_[course].notices["messages"].erase(id);
  return answer(200, {{"cleared", id}});
}

// Callers hold writing_ and call this after the change itself is stored. True only if the store
// answered 200.
bool EventDesk::audit(const std::string& course, json entry) {
  return store_("PUT", {"audit", course, newId()}, entry.dump()).status == 200;
}

// Works in a fixed order: the correction is stored, the copy in memory follows, then the team's
// node is changed, and the audit entry comes last. A failed first write returns before memory is
// touched, so both still agree.
Response EventDesk::correct(const std::string& course, const json& body, const std::string& who) {
  auto kind = textField(body, "kind");
  auto team = textField(body, "team");
  auto why = textField(body, "reason");
  if (!kind || (*kind != "adjust" && *kind != "reset" && *kind != "disqualify" && *kind != "reinstate"))
    return refuse(400, "kind: adjust, reset, disqualify or reinstate");
  if (!team || !isValidDatabaseKey(*team)) return refuse(400, "팀을 고르세요");
  auto whyChars = why ? characters(*why) : std::nullopt;
  if (!whyChars || *whyChars == 0) return refuse(400, "사유를 적으세요");
  if (*whyChars > kReasonChars || hasControl(*why, false))
    return refuse(400, "사유는 " + std::to_string(kReasonChars) + "자까지, 한 줄로 적습니다");
  double points = 0;
  if (*kind == "adjust") {
    // The limit holds for one call, not for the sum of a team's adjustments.
    if (!body.contains("points") || !body["points"].is_number_integer() || body["points"].get<long long>() == 0 ||
        std::llabs(body["points"].get<long long>()) > 100000)
      return refuse(400, "점수 조정은 0이 아닌 정수, ±100000까지입니다");
    points = static_cast<double>(body["points"].get<long long>());
  }
  // Covers the reading, changing and writing of the correction. Without it, two adjustments made
  // at once could start from the same old total and one would be lost.
  std::lock_guard writing(writing_);
  // Read before anything changes: it proves that the team exists and holds the name for the audit
  // entry, which a reset would otherwise have deleted by then.
  auto node = store_("GET", {"teams", course, *team}, "");
  json teamNode = node.status == 200 ? parseBoundedJson(node.body).value_or(json()) : json();
  if (!teamNode.is_object()) return refuse(404, "그런 팀이 없습니다");

  json k;
  {
    std::lock_guard lock(mutex_);
    Course& c = load(course);
    if (!c.loaded) return refuse(503, "the event's record cannot be read now");
    k = c.corrections.value(*team, json::object());
  }
  if (!k.is_object()) k = json::object();
  // Adjustments add up: 50 followed by -20 stores 30.
  if (*kind == "adjust") k["adjust"] = k.value("adjust", json(0)).get<double>() + points;
  if (*kind == "disqualify") k["disqualified"] = true;
  if (*kind == "reinstate") k["disqualified"] = false;
  if (*kind == "reset") {
    // Counting up, rather than setting a flag, lets each further reset be told from the ones a
    // phone has already taken. The adjustment goes back to 0 with the run, while a
    // disqualification stays.
    k["reset"] = k.value("reset", json(0)).get<std::int64_t>() + 1;
    k["adjust"] = 0;
  }
  if (store_("PUT", {"corrections", course, *team}, k.dump()).status != 200)
    return refuse(500, "정정을 저장하지 못했습니다");
  json part;
  {
    // From here on the team's reports are refused or stamped by the correction.
    std::lock_guard lock(mutex_);
    // Done before the team's node is deleted: a report from a phone that has not taken the reset
    // is then refused, instead of being stamped and writing the old run back.
    Course& c = courses_[course];
    c.corrections[*team] = k;
    if (*kind == "reset") {
      c.notices["resets"][*team] = k["reset"];
      // The place under the trailTeams cap is given back only if the team really had a trail,
      // which keeps the counter equal to the number of trails held.
      if (c.trails.erase(*team)) --trailTeams_;
    } else {
      part = operatorPart(c, *team);
    }
  }
  if (*kind == "reset") {
    store_("PUT", {"notices", course, "resets", *team}, k["reset"].dump());
    store_("DELETE", {"teams", course, *team}, "");
  } else {
    // `part` is null when nothing is left to show, for example after reinstating a team whose
    // adjustment is 0, and is then written as the JSON text null.
    store_("PUT", {"teams", course, *team, "operator"}, part.dump());
  }
  json entry = {{"who", who}, {"time", now()}, {"what", *kind}, {"team", *team},
                {"name", teamNode.value("name", json(""))}, {"why", *why}};
  if (*kind == "adjust") entry["points"] = points;
  if (!audit(course, entry)) return refuse(500, "감사 기록을 저장하지 못했습니다");
  return answer(200, {{"done", *kind}, {"corrections", k}});
}

Response EventDesk::setEvent(const std::string& course, const json& body, const std::string& who) {
  auto wanted = textField(body, "state");
  if (!wanted || std::none_of(std::begin(kStates), std::end(kStates), [&](const char* s) { return *wanted == s; }))
    return refuse(400, "state: running, paused or ended");
  // Unlike in correct(), the reason is optional: a missing one becomes "" and passes, as only the
  // upper limit and control characters are checked.
  auto why = textField(body, "reason").value_or("");
  auto whyChars = characters(why);
  if (!whyChars || *whyChars > kReasonChars || hasControl(why, false))
    return refuse(400, "사유는 " + std::to_string(kReasonChars) + "자까지, 한 줄로 적습니다");
  std::lock_guard writing(writing_);
  {
    std::lock_guard lock(mutex_);
    Course& c = load(course);
    if (!c.loaded) return refuse(503, "the event's record cannot be read now");
    // Without a stored event the state reads as "", so the first call may set any of the three.
    // Only a repeat of the current state is refused; an ended event can be set running again, and
    // reports are then admitted once more.
    const std::string was = c.notices.value("event", json::object()).value("state", "");
    if (was == *wanted) return refuse(409, "이미 그 상태입니다");
  }
  json event = {{"state", *wanted}, {"time", now()}};
  if (store_("PUT", {"notices", course, "event"}, event.dump()).status != 200)
    return refuse(500, "행사 상태를 저장하지 못했습니다");
  {
    std::lock_guard lock(mutex_);
    courses_[course].notices["event"] = event;
  }
  const std::string what = *wanted == "running" ? "start" : *wanted == "paused" ? "pause" : "end";
  if (!audit(course, {{"who", who}, {"time", event["time"]}, {"what", what}, {"why", why}}))
    return refuse(500, "감사 기록을 저장하지 못했습니다");
  return answer(200, {{"event", event}});
}

// The key is the first 16 of the 32 bytes of an HMAC-SHA256 over "board/" and the course, written
// as 32 hex digits. Nothing is stored: the same secret gives the same link after a restart, and a
// changed secret ends the links made before.
std::string EventDesk::boardKey(const std::string& course) const {
  if (linkSecret_.empty()) return {};
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  const std::string what = "board/" + course;
  HMAC(EVP_sha256(), linkSecret_.data(), static_cast<int>(linkSecret_.size()),
       reinterpret_cast<const unsigned char*>(what.data()), what.size(), mac, &n);
  return hex(mac, std::min<unsigned int>(n, 16));
}

bool EventDesk::boardKeyMatches(const std::string& course, const std::string& key) const {
  const std::string want = boardKey(course);
  // The sizes are compared first because CRYPTO_memcmp reads want.size() bytes from both sides;
  // its running time does not tell where they differ. Without a secret `want` is empty and no key
  // matches, not even an empty one.
  return !want.empty() && key.size() == want.size() && CRYPTO_memcmp(key.data(), want.data(), want.size()) == 0;
}

Response EventDesk::boardData(const std::string& course) {
  auto teams = store_("GET", {"teams", course}, "");
  // All teams of the course come in one text, trails included, so the parser is given a limit of
  // 64 << 20 = 67,108,864 bytes. A failed read or parse leaves the list of rows empty.
  json tv = teams.status == 200 ? parseBoundedJson(teams.body, nullptr, {.maxBytes = 64u << 20}).value_or(json()) : json();
  json rows = json::array();
  // Only what the leaderboard shows: no positions, no team ids.
  if (tv.is_object())
    for (auto& [id, n] : tv.items()) {
      if (!n.is_object()) continue;
      json r = json::object();
      // A list of what may pass, not of what is removed: a key newly added to the reports stays
      // off the big screen until it is named here.
      for (const char* k : {"name", "stage", "score", "lives", "start", "finish", "updated", "received", "operator"})
        if (n.contains(k)) r[k] = n[k];
      rows.push_back(std::move(r));
    }
  // Taken only after the teams are read and the rows built, so that work does not hold up phone
  // reports.
  std::lock_guard lock(mutex_);
  Course& c = load(course);
  return answer(200, {{"course", course},
                      {"now", now()},
                      {"event", c.notices.value("event", json(nullptr))},
                      {"settings", {{"quietAfterMinutes", settings_.quietAfterMinutes}, {"lostAfterMinutes", settings_.lostAfterMinutes}}},
                      {"teams", std::move(rows)}});
}

}  // namespace horror
