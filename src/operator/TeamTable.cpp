/*
 * Turns the JSON node of a course's teams into sorted, ranked rows and prints them as CSV or as
 * aligned text. parse() passes each child to parseRow(), which yields either a full row or
 * nothing, and then sorts and numbers the rows. Both outputs draw on columns() and cells(), so
 * they show the same texts and differ only in quoting and padding.
 */
#include "operator/TeamTable.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <regex>
#include <string_view>

#include "progress/TeamRun.h"

namespace horror {

namespace {
using json = nlohmann::json;

// The finite check also protects the sort in parse(): a NaN score would break the strict ordering
// std::sort relies on.
bool isNum(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Milliseconds since the epoch as local wall-clock time without a date; zero or less means no time
// and gives "-".
std::string clockText(std::int64_t ms) {
  if (ms <= 0) return "-";
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// A number as the page's String(n) writes it.
std::string numberText(double v) {
  // Whole values print without a fraction, 12.0 as "12", while 12.5 goes through the JSON writer.
  // The bound keeps the cast well inside the range of long long.
  if (v == std::floor(v) && std::fabs(v) < 9e15) return std::to_string(static_cast<long long>(v));
  return json(v).dump();
}

// A number as a spreadsheet reads one: an optional minus, digits, an optional fraction.
bool isPlainNumber(const std::string& v) {
  static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
  return std::regex_match(v, number);
}

std::string csvField(std::string v) {
  // A cell that a spreadsheet would take for a formula (a team's name is the team's
  // own text) is made inert with a leading apostrophe, as spreadsheets expect; a
  // score below zero stays a number, and one character alone is no formula.
  if (v.size() > 1 && std::string_view("=+-@\t\r").find(v[0]) != std::string_view::npos && !isPlainNumber(v))
    v.insert(0, 1, '\'');
  // Runs after the apostrophe is added, so that lands inside the quotes. Quotes within a cell are
  // doubled: a"b becomes "a""b".
  if (v.find_first_of("\",\r\n") == std::string::npos) return v;
  std::string out = "\"";
  for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Display width of a UTF-8 text: Hangul and other wide letters count twice.
std::size_t width(const std::string& s) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length. Three- and four-byte letters count as two columns,
    // so "순위" is 4 wide though it takes 6 bytes, and "±" with its two bytes counts as one.
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    w += n >= 3 ? 2 : 1;
    i += n;
  }
  return w;
}

// Nothing is returned as soon as a required field is missing or has the wrong type, so a row is
// never half filled. The optional "finish" and "fix" may be absent, but a malformed one rejects
// the whole node; a "scene" that isn't text is merely left empty.
std::optional<TeamTable::Row> parseRow(const std::string& id, const json& n) {
  if (!n.is_object()) return std::nullopt;
  auto name = n.find("name"), stage = n.find("stage"), score = n.find("score"), lives = n.find("lives"),
       start = n.find("start"), updated = n.find("updated");
  if (name == n.end() || !name->is_string()) return std::nullopt;
  if (stage == n.end() || !isNum(*stage)) return std::nullopt;
  const double st = stage->get<double>();
  if (st != std::floor(st) || st < 0 || st > 5) return std::nullopt;
  for (auto it : {score, lives, start, updated})
    if (it == n.end() || !isNum(*it)) return std::nullopt;
  TeamTable::Row r;
  r.id = id;
  r.name = name->get<std::string>();
  r.stage = static_cast<int>(st);
  r.score = score->get<double>();
  r.lives = lives->get<double>();
  r.updated = static_cast<std::int64_t>(updated->get<double>());
  if (auto f = n.find("finish"); f != n.end()) {
    if (!isNum(*f)) return std::nullopt;
    r.finished = true;
  }
  if (auto f = n.find("fix"); f != n.end()) {
    if (!f->is_object()) return std::nullopt;
    for (const char* k : {"lat", "lon", "accuracy", "time"})
      if (!f->contains(k) || !isNum((*f)[k])) return std::nullopt;
    r.hasFix = true;
    r.accuracy = (*f)["accuracy"].get<double>();
  }
  if (auto s = n.find("scene"); s != n.end() && s->is_string()) r.scene = s->get<std::string>();
  // "finish" may be indexed only because finished proves it exists: operator[] on a const json
  // must not be given a missing key. With start 1000000 and end 4600000 the result is 3600
  // seconds; an end before the start gives 0.
  const double end = r.finished ? n["finish"].get<double>() : updated->get<double>();
  r.seconds = std::max(0.0, (end - start->get<double>()) / 1000.0);
  return r;
}
}  // namespace

TeamTable TeamTable::parse(const json& teams) {
  TeamTable t;
  if (!teams.is_object()) return t;
  for (auto& [id, node] : teams.items()) {
    if (auto r = parseRow(id, node))
      t.rows.push_back(std::move(*r));
    else
      t.skipped.push_back(id);
  }
  // Ids are keys of one JSON object and therefore distinct, so the last comparison settles every
  // tie and the order is the same on each run.
  std::sort(t.rows.begin(), t.rows.end(), [](const Row& a, const Row& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.seconds != b.seconds) return a.seconds < b.seconds;
    if (a.name != b.name) return a.name < b.name;
    return a.id < b.id;
  });
  // Ranks are plain positions: two teams with equal scores still get different numbers.
  for (std::size_t i = 0; i < t.rows.size(); ++i) t.rows[i].rank = static_cast<int>(i + 1);
  return t;
}

// Must keep the order and number of the texts in cells(); text() sizes its width list from this
// header and indexes it by cell.
const std::vector<std::string>& TeamTable::columns() {
  static const std::vector<std::string> c{"순위", "팀", "ID", "단계", "점수", "하트", "마지막 수신", "정확도", "장면", "걸린 시간"};
  return c;
}

std::vector<std::string> TeamTable::cells(const Row& r) {
  return {std::to_string(r.rank),
          r.name,
          r.id,
          std::to_string(r.stage) + "/5",
          numberText(r.score),
          numberText(r.lives),
          clockText(r.updated),
          r.hasFix ? "±" + std::to_string(std::llround(r.accuracy)) + " m" : std::string("위치 없음"),
          r.scene,
          TeamRun::duration(r.seconds)};
}

std::string TeamTable::csv() const {
  std::string out;
  auto line = [&](const std::vector<std::string>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      out += csvField(v[i]);
    }
    out += "\r\n";
  };
  line(columns());
  for (auto& r : rows) line(cells(r));
  return out;
}

std::string TeamTable::text() const {
  std::vector<std::vector<std::string>> all{columns()};
  for (auto& r : rows) all.push_back(cells(r));
  // Widths are measured over the header and all rows first, so the subtraction in the padding
  // below can't go under zero. A "1" beneath "순위" gets 4 - 1 + 2 = 5 spaces.
  std::vector<std::size_t> w(columns().size(), 0);
  for (auto& row : all)
    for (std::size_t i = 0; i < row.size(); ++i) w[i] = std::max(w[i], width(row[i]));
  std::string out;
  for (auto& row : all) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(w[i] - width(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  if (!skipped.empty()) {
    out += "skipped " + std::to_string(skipped.size()) + " malformed team node(s):";
    for (auto& s : skipped) out += " " + s;
    out += "\n";
  }
  return out;
}

}  // namespace horror
