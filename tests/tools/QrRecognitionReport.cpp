// The QR test set and its report.
//
//   qr_recognition_report [--codes N] [--empty N] [--seed S] [--budget MS] [--out FILE]
//                         [--write-set DIR]
//
// Generates QR frames (QrTestSet: N per set of codes, N per kind of frame without a
// code), reads each with zbar alone, zxing-cpp alone and the scanner (under its time
// budget), and with the code's true grid given (the ceiling: a frame counts as
// decodable when that reading or any reader gives its text); writes a Markdown report
// of shares, wrong texts and times per frame (one core). --write-set also saves every
// frame as PNG with a labels.csv.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "QrTestSet.h"
#include "platform/backends/opencv/QrGridReader.h"
#include "ReportOutput.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/ThreadCpuClock.h"

using namespace horror;
namespace fs = std::filesystem;

namespace {

// The values index the per-reader arrays and set the order of reading and of the report's columns.
// kReaders comes last because it is the count. The reading loop in main takes whatever is neither
// kZbar nor kZxing for the scanner, so another reader needs a branch there too.
enum Reader { kZbar, kZxing, kScanner, kReaders };

// One row of the report: how its frames are made, and what the readers did with them. The tallies
// count frames, not texts, and one frame can raise both `right` and `wrong` of the same reader.
struct Set {
  Set(std::string n, bool c, QrTestSet::Occlusion s, double l, double h, int k)
      : name(std::move(n)), code(c), style(s), lo(l), hi(h), kind(k) {}
  std::string name;
  bool code;
  QrTestSet::Occlusion style;
  double lo, hi;
  int kind;  // frames without a code
  // `ceiling` stays 0 for a set without a code; `ranOut` concerns the scanner alone.
  int frames = 0, ceiling = 0, ranOut = 0;
  // On a code set `rightOfCeiling` ends equal to `right`, since a right reading by any reader
  // makes the frame decodable; the two differ in what they are divided by.
  int right[kReaders] = {}, wrong[kReaders] = {}, rightOfCeiling[kReaders] = {};
  // One time per frame and reader, in milliseconds.
  std::vector<double> ms[kReaders];
};

// The share n of d with one decimal: 57 of 300 gives "19.0 %". A zero d gives a dash instead of a
// division.
std::string pct(int n, int d) {
  if (d == 0) return "–";
  std::ostringstream o;
  o << std::fixed << std::setprecision(1) << 100.0 * n / d << " %";
  return o.str();
}

// Sorts its own copy, so the caller's frame order stays. The index is q times the size, cut to a
// whole number and held to the last element: of 10 values, 0.5 takes index 5 and 1.0 takes index
// 9, the largest.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Two decimals below 10 and one from there on: 3.14159 gives "3.14", 12.34 gives "12.3". The
// targets table also formats its ratios with it.
std::string ms(double v) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(v < 10 ? 2 : 1) << v;
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  int codes = 300, empties = 100;
  std::uint32_t seed = 2027;
  double budget = 30;
  std::string out, writeSet;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves `i` on to the option's value, so the loop does not take that value for an option of
    // its own. An option that ends the command line exits with status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--codes") codes = std::stoi(value());
      else if (a == "--empty") empties = std::stoi(value());
      else if (a == "--seed") seed = static_cast<std::uint32_t>(std::stoul(value()));
      else if (a == "--budget") budget = std::stod(value());
      else if (a == "--out") out = value();
      else if (a == "--write-set") writeSet = value();
      else {
        std::cerr << "unknown option " << a << "\n";
        return 2;
      }
    } catch (const std::exception&) {
      // std::stoi and its relatives throw both for text that starts with no number and for a
      // number out of range; both cases end here.
      std::cerr << a << ": not a number\n";
      return 2;
    }
  }
  cv::setNumThreads(1);  // one core, as a phone's camera thread has
  using O = QrTestSet::Occlusion;
  // The order matters: the targets further down pick the first four sets by index. The two shares
  // are the band of covering, of the code's area for blobs and of the picture for the edge patch;
  // the finder blob ignores them. The last number picks the kind of frame without a code.
  std::vector<Set> sets = {
      {"no occlusion", true, O::None, 0, 0, 0},
      {"blobs, 2–12 % covered", true, O::Blobs, 0.02, 0.12, 0},
      {"blobs, 12–25 % covered", true, O::Blobs, 0.12, 0.25, 0},
      {"a blob over a finder square", true, O::FinderBlob, 0, 0, 0},
      {"edge patch, 2–12 % of the picture", true, O::EdgePatch, 0.02, 0.12, 0},
      {"edge patch, 12–25 % of the picture", true, O::EdgePatch, 0.12, 0.25, 0},
      {"no code: background", false, O::None, 0, 0, 0},
      {"no code: printed text", false, O::None, 0, 0, 1},
      {"no code: QR-like texture", false, O::None, 0, 0, 2},
      {"no code: fake code (real finders)", false, O::None, 0, 0, 3},
  };
  // One generator serves the sets in turn and its random sequence runs on from one to the next.
  // With the same seed, another --codes therefore changes the frames of every set after the first.
  QrTestSet generator(seed);
  QrScanner qr;
  qr.setBudget(budget);
  QrGridReader grid;
  std::ofstream labels;
  // The directory is made first because an ofstream does not create missing ones.
  if (!writeSet.empty()) {
    fs::create_directories(writeSet);
    labels.open(fs::path(writeSet) / "labels.csv");
    labels << "file,set,text,level,modules,module_px,motion_blur,covered,finder_covered\n";
  }
  int written = 0;
  using clock = ThreadCpuClock;  // what one core spends, however busy the machine is
  for (Set& set : sets) {
    const int n = set.code ? codes : empties;
    for (int i = 0; i < n; ++i) {
      QrSample s = set.code ? generator.code(set.style, set.lo, set.hi) : generator.empty(set.kind);
      ++set.frames;
      // Kept for the whole frame, because the ceiling below needs the outcome of all three
      // readers.
      bool right[kReaders] = {};
      for (int r = 0; r < kReaders; ++r) {
        // Only the reading stands between the two clock calls; comparing the texts is not timed.
        auto t0 = clock::now();
        auto texts = r == kZbar ? qr.zbarOnly(s.gray) : r == kZxing ? qr.zxingOnly(s.gray) : qr.decode(s.gray);
        set.ms[r].push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        // Asked right after decode, while the answer still belongs to this frame.
        if (r == kScanner) set.ranOut += qr.ranOut();
        // A flag, not a count: two foreign texts in one frame make one wrong frame.
        bool wrong = false;
        // The conditional chooses which of the two flags is set. Without a code each text goes to
        // `wrong`, even one equal to the sample's empty text.
        for (auto& t : texts) (t == s.text && set.code ? right[r] : wrong) = true;
        set.right[r] += right[r], set.wrong[r] += wrong;
      }
      if (set.code) {
        bool decodable = right[kZbar] || right[kZxing] || right[kScanner];
        // Reads at the outline the generator knows, so finding the code plays no part. It runs
        // even when a reader has already succeeded, and its time is not recorded.
        for (auto& t : grid.readAt(s.gray, s.truth, s.modules, &QrScanner::readDrawn)) decodable |= t == s.text;
        if (decodable) {
          ++set.ceiling;
          for (int r = 0; r < kReaders; ++r) set.rightOfCeiling[r] += right[r];
        }
      }
      if (!writeSet.empty()) {
        char name[32];
        // `written` runs on across the sets, so a file name is not used twice in a run.
        std::snprintf(name, sizeof name, "%05d.png", written++);
        cv::imwrite((fs::path(writeSet) / name).string(), s.gray);
        std::string text = s.text;
        // The text stands between double quotes in its column, where a double quote of its own
        // would end it early.
        std::replace(text.begin(), text.end(), '"', '\'');
        labels << name << ',' << set.name << ",\"" << text << "\"," << s.level << ',' << s.modules << ','
               << s.modulePixels << ',' << s.motionBlur << ',' << s.covered << ',' << s.finderCovered << '\n';
      }
    }
  }

  std::ostringstream md;
  md << "## QR codes\n\n"
     << "Made by `tools/recognition-report.sh` (the program `qr_recognition_report`, seed " << seed << ", "
     << codes << " frames per set of codes, " << empties << " per kind of frame without one; tests/tools/QrTestSet.cpp). "
     << "Every frame is 640 × 480 grey: a code of a random payload (tag names, secret codes, addresses, ASCII text, "
        "Korean text; levels L to H, versions 1 to 10, made by OpenCV's encoder or by zxing-cpp's) at 2 to 10 "
        "pixels a module, in perspective (tilt up to 50°, any rotation) over a random background, then uneven and "
        "dimmed light, blur (Gaussian up to sigma 1.5, and on 30 % of the frames motion blur of 3 to 9 px), noise "
        "and, on half of them, JPEG at quality 40 to 90. Occlusion comes in two styles: *blobs* (one to three "
        "random polygons anywhere over the code, touching finders or not, covering the share named of the code's "
        "own area), and the older *edge patch* (one rectangle over the middle of an edge of the picture, a share of "
        "the picture with its quiet zone, as the tag report draws it). Frames without a code show a background, a "
        "printed page, random modules or a fake code (random modules with real finder squares, timing lines and "
        "alignment patterns).\n\n"
     << "Each frame is read by zbar alone, by zxing-cpp alone and by the scanner (zxing-cpp, then the "
        "finders' neighbourhoods enlarged, then the grid redraw; " << budget << " ms budget a frame), all on one "
        "core in the same run. *Decodable* is the ceiling: the frame's text comes out when its modules are read "
        "at the true grid (the outline the generator knows), or some reader reads it. A wrong text is any text "
        "but the frame's own; on frames without a code every text is wrong.\n\n";
  md << "| frames | n | decodable | zbar alone | zxing-cpp alone | the scanner | the scanner, share of decodable | "
        "wrong texts (zbar / zxing-cpp / scanner) |\n|---|---|---|---|---|---|---|---|\n";
  // Without a code there is no right text, so those rows carry dashes and only the wrong counts.
  for (const Set& x : sets) {
    md << "| " << x.name << " | " << x.frames;
    if (!x.code) {
      md << " | – | – | – | – | – | " << x.wrong[kZbar] << " / " << x.wrong[kZxing] << " / " << x.wrong[kScanner]
         << " |\n";
      continue;
    }
    // The ceiling and each reader's share are of all frames of the set; the scanner's second share
    // is of the decodable ones. With 300 frames, 240 decodable and 216 right, the scanner shows
    // 72.0 % and then 90.0 %.
    md << " | " << pct(x.ceiling, x.frames);
    for (int r = 0; r < kReaders; ++r) md << " | " << pct(x.right[r], x.frames);
    md << " | " << pct(x.rightOfCeiling[kScanner], x.ceiling) << " | " << x.wrong[kZbar] << " / " << x.wrong[kZxing]
       << " / " << x.wrong[kScanner] << " |\n";
  }
  md << "\nTime per frame, milliseconds of the reading thread's processor time on one core (median / 99th "
        "percentile / largest); \"ran out\" counts the scanner's frames that ended on the budget:\n\n| frames | zbar alone | zxing-cpp alone | the scanner | ran out "
        "| scanner / zbar, median | scanner / zbar, p99 |\n|---|---|---|---|---|---|---|\n";
  // `t` points to kReaders vectors, either a set's own or the pooled ones. The last two columns
  // divide one quantile by the other, not frame by frame: medians of 6 ms and 5 ms give 1.20 ×.
  auto timeRow = [&](const std::string& name, const std::vector<double>* t, int ranOut) {
    md << "| " << name;
    for (int r = 0; r < kReaders; ++r)
      md << " | " << ms(quantile(t[r], 0.5)) << " / " << ms(quantile(t[r], 0.99)) << " / "
         << ms(quantile(t[r], 1.0));
    md << " | " << ranOut << " | " << std::fixed << std::setprecision(2)
       << quantile(t[kScanner], 0.5) / quantile(t[kZbar], 0.5) << " × | "
       << quantile(t[kScanner], 0.99) / quantile(t[kZbar], 0.99) << " × |\n";
  };
  // The times are pooled before the quantiles are taken, as a median of all frames cannot be had
  // from the medians of the sets.
  std::vector<double> none[kReaders], all[kReaders];
  int noneRanOut = 0, allRanOut = 0;
  for (const Set& x : sets) {
    timeRow(x.name, x.ms, x.ranOut);
    for (int r = 0; r < kReaders; ++r) {
      (x.code ? all : none)[r].insert((x.code ? all : none)[r].end(), x.ms[r].begin(), x.ms[r].end());
    }
    (x.code ? allRanOut : noneRanOut) += x.ranOut;
  }
  timeRow("**all frames with a code**", all, allRanOut);
  timeRow("**all frames without a code**", none, noneRanOut);

  // Targets: shares of the ceiling on the blob sets, no wrong text, the cost of a frame
  // without a code against zbar, and no frame far beyond the budget.
  auto ofCeiling = [&](int k) { return sets[k].ceiling ? 1.0 * sets[k].rightOfCeiling[kScanner] / sets[k].ceiling : 1; };
  // Sums over the sets without a code as well.
  int wrong = 0;
  for (const Set& x : sets) wrong += x.wrong[kScanner];
  const double worst = std::max(quantile(all[kScanner], 1), quantile(none[kScanner], 1));
  // `got` and `goal` are only shown. `met` is computed on its own, so a changed goal has to be
  // changed in both places.
  struct Target {
    std::string what, got, goal;
    bool met;
  };
  // Rounds to tenths of a percent for pct: 0.8567 becomes 857 of 1000, "85.7 %". The test uses the
  // unrounded share, so 0.9496 shows as "95.0 %" and still misses a goal of 95 %.
  auto share = [](double v) { return pct(static_cast<int>(std::lround(v * 1000)), 1000); };
  const double medianRatio = quantile(none[kScanner], 0.5) / quantile(none[kZbar], 0.5);
  const double p99Ratio = quantile(none[kScanner], 0.99) / quantile(none[kZbar], 0.99);
  // The numbers 0 to 3 are places in `sets`. A code set without a decodable frame has the share 1.
  // The last row allows a tenth more than the budget: 33 ms for 30 ms.
  const std::vector<Target> targets = {
      {"no occlusion, share of decodable", share(ofCeiling(0)), "≥ 95 %", ofCeiling(0) >= 0.95},
      {"blobs 2–12 %, share of decodable", share(ofCeiling(1)), "≥ 85 %", ofCeiling(1) >= 0.85},
      {"blobs 12–25 %, share of decodable", share(ofCeiling(2)), "≥ 60 %", ofCeiling(2) >= 0.60},
      {"a finder covered, share of decodable", share(ofCeiling(3)), "≥ 90 %", ofCeiling(3) >= 0.90},
      {"wrong texts, all sets", std::to_string(wrong), "0", wrong == 0},
      {"frame without a code, median against zbar", ms(medianRatio) + " ×", "≤ 1.2 ×", medianRatio <= 1.2},
      {"frame without a code, p99 against zbar", ms(p99Ratio) + " ×", "≤ 3 ×", p99Ratio <= 3},
      {"slowest frame (budget " + ms(budget) + " ms)", ms(worst) + " ms", "≤ budget", worst <= budget * 1.1},
  };
  md << "\nTargets:\n\n| measure | result | target | |\n|---|---|---|---|\n";
  // The loop does not stop at a missed target, so the table is complete; one miss is enough to
  // clear `met`.
  bool met = true;
  for (const Target& t : targets) {
    md << "| " << t.what << " | " << t.got << " | " << t.goal << " | " << (t.met ? "met" : "**not met**") << " |\n";
    met = met && t.met;
  }
  md << "\nThe slowest frame is allowed a tenth over the budget: a step that has started (one read by zxing-cpp, "
        "one alignment whose cost was foreseen from the last) ends before the budget is checked again.\n";
  // The report is handed over whether or not the targets were met, with the verdict beside it.
  return writeReport(md.str(), out, "QR report", met);
}
