// The tag test set and the recognition report.
//
//   tag_recognition_report [--tags N] [--decoys N] [--empty N] [--seed S]
//                          [--out FILE] [--write-set DIR]
//
// Generates N frames per tag (640 x 480; random homography with up to 50° tilt, side
// 15–90 % of the frame height, any in-plane rotation, blur, noise, light 30–100 %,
// occlusion up to 25 %), frames of other pictures and of empty scenes; runs the
// detector with all five tags armed on each frame and the QR scanner on QR codes
// rendered under the same conditions (and, side by side, zbar alone and zxing-cpp
// alone, on those frames, on the empty ones and on codes with a finder square
// covered); writes a Markdown report with a table per condition. Times are on one
// core. --write-set also saves every frame as PNG with a labels.csv.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/opencv/QrGridReader.h"
#include "ReportOutput.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"
#include "platform/backends/opencv/TargetDetector.h"

using namespace horror;
namespace fs = std::filesystem;

namespace {

// Counts of frames, not of finds. One frame adds at most 1 to each field, but a frame that shows
// both its own tag and another adds to right and to wrong, so the two can sum to more than frames.
struct Tally {
  int frames = 0, right = 0, wrong = 0, qrRight = 0, qrPlaced = 0;
};

// The QR readers compared: each alone, and the scanner with its second looks.
enum Reader { kZbar, kZxing, kScanner, kReaders };

// One set of QR frames read by each reader: frames with the right text, with another
// text, and the time spent.
struct QrTally {
  int frames = 0;
  // Indexed by Reader, whose last entry, kReaders, gives the size. As in Tally, a frame with
  // several texts can count as right and as wrong.
  int right[kReaders] = {}, wrong[kReaders] = {};
  // Total time over the frames, not a mean; meanMs divides it and answers 0 for a set without
  // frames.
  double ms[kReaders] = {};
  // Filled only for the three occlusion bands of the tag views; in the other sets it stays 0 and
  // the report prints a dash.
  int placed = 0;  // read with the true outline given
  double meanMs(int r) const { return frames ? ms[r] / frames : 0; }
};

// One way of splitting the tag frames into a table. The bucket function must answer an index below
// labels.size(), because the result indexes the table row without a check.
struct Bucketing {
  std::string factor;
  std::vector<std::string> labels;
  std::function<int(const ViewConditions&)> bucket;
};

// The 100.0 comes first so that the division is done in floating point: 1 of 3 gives "33.3 %". An
// empty set gives a dash instead of a division by zero. The local stream keeps the rounding away
// from the report's own number format.
std::string pct(int n, int d) {
  if (d == 0) return "–";
  std::ostringstream o;
  o << std::fixed << std::setprecision(1) << 100.0 * n / d << " %";
  return o.str();
}

}  // namespace

// Exit status: 2 for bad options or an output file that cannot be written, otherwise 0 when the
// targets are met and 1 when they are missed.
int main(int argc, char** argv) {
  int perTag = 200, decoys = 300, empties = 200;
  std::uint32_t seed = 2024;
  std::string out, writeSet;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current option. It captures i by reference and steps it, so the
    // loop's own ++i then lands on the next option and not on this value.
    auto value = [&](void) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    // std::stoi and std::stoul throw both for text that is no number and for one out of range;
    // both end in the catch below, where a still holds the option's name.
    try {
      if (a == "--tags")
        perTag = std::stoi(value());
      else if (a == "--decoys")
        decoys = std::stoi(value());
      else if (a == "--empty")
        empties = std::stoi(value());
      else if (a == "--seed")
        seed = static_cast<std::uint32_t>(std::stoul(value()));
      else if (a == "--out")
        out = value();
      else if (a == "--write-set")
        writeSet = value();
      else {
        std::cerr << "unknown option " << a << "\n";
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << a << ": not a number\n";
      return 2;
    }
  }

  cv::setNumThreads(1);  // times on one core, as a phone's camera thread has
  TargetDetector detector;
  std::vector<TargetModel> targets;
  std::vector<cv::Mat> tags, qrs;
  std::vector<int> qrSides;  // each code's side in modules
  // tags, qrs, qrSides and targets are filled side by side and share the index t. detectAll
  // answers these indices, so the four must keep the same order.
  for (int t = 0; t < kTagCount; ++t) {
    tags.push_back(makeTagPicture(t));
    qrs.push_back(makeQrPicture(tagName(t)));
    qrSides.push_back(qrModules(tagName(t)));
    targets.push_back(detector.makeTarget(tagName(t), tags.back(), 0.15));
  }
  SyntheticView view;
  QrScanner qr;
  QrGridReader grid;
  // One generator feeds the whole run in sequence. The set therefore depends on the order of the
  // draws: another --tags count also changes the views of the decoys and empty scenes that follow,
  // and an added or moved draw changes everything after it.
  SeededRandom rnd(seed);
  std::ofstream labels;
  if (!writeSet.empty()) {
    fs::create_directories(writeSet);
    labels.open(fs::path(writeSet) / "labels.csv");
    labels << "file,kind,tag,scale,tilt,roll,blur,noise,brightness,occlusion\n";
  }
  // One counter runs through all kinds of frames, so the file names do not repeat within a run;
  // the kind is found only in labels.csv.
  int written = 0;
  auto save = [&](const cv::Mat& frame, const std::string& kind, const std::string& tag, const ViewConditions& c) {
    // Without --write-set nothing is saved and the counter stays at 0, so callers need no check of
    // their own.
    if (writeSet.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "%05d.png", written++);
    cv::imwrite((fs::path(writeSet) / name).string(), frame);
    labels << name << ',' << kind << ',' << tag << ',' << c.scale << ',' << c.tiltDeg << ',' << c.rollDeg << ','
           << c.blurSigma << ',' << c.noiseSigma << ',' << c.brightness << ',' << c.occlusion << '\n';
  };

  // Lower edges belong to their bucket and upper edges to the next: a scale of 0.35 falls into
  // "35–60 %", a tilt of 35 into "35–50°". The last bucket takes everything above. For the
  // rotation, std::min keeps exactly 360° in the last quarter, where 360 / 90 = 4 would run past
  // the labels. Labels and limits are written separately and must be changed together.
  const std::vector<Bucketing> buckets = {
      {"Size (side / frame height)",
       {"15–35 %", "35–60 %", "60–90 %"},
       [](const ViewConditions& c) { return c.scale < 0.35  ? 0
                                            : c.scale < 0.6 ? 1
                                                            : 2; }},
      {"Tilt",
       {"0–20°", "20–35°", "35–50°"},
       [](const ViewConditions& c) { return c.tiltDeg < 20   ? 0
                                            : c.tiltDeg < 35 ? 1
                                                             : 2; }},
      {"In-plane rotation",
       {"0–90°", "90–180°", "180–270°", "270–360°"},
       [](const ViewConditions& c) { return std::min(3, static_cast<int>(c.rollDeg / 90)); }},
      {"Blur (Gaussian sigma)",
       {"none", "0.3–0.9 px", "0.9–1.5 px"},
       [](const ViewConditions& c) { return c.blurSigma < 0.05  ? 0
                                            : c.blurSigma < 0.9 ? 1
                                                                : 2; }},
      {"Noise (sigma, grey levels)",
       {"0–3", "3–6", "6–8"},
       [](const ViewConditions& c) { return c.noiseSigma < 3   ? 0
                                            : c.noiseSigma < 6 ? 1
                                                               : 2; }},
      {"Brightness",
       {"30–50 %", "50–75 %", "75–100 %"},
       [](const ViewConditions& c) { return c.brightness < 0.5    ? 0
                                            : c.brightness < 0.75 ? 1
                                                                  : 2; }},
      {"Occlusion (share of the tag)",
       {"none", "2–12 %", "12–25 %"},
       [](const ViewConditions& c) { return c.occlusion <= 0     ? 0
                                            : c.occlusion < 0.12 ? 1
                                                                 : 2; }},
  };
  // table[b][k] belongs to buckets[b].labels[k]; the rows are sized from the labels, so a new
  // factor or label needs no change here.
  std::vector<std::vector<Tally>> table(buckets.size());
  for (size_t b = 0; b < buckets.size(); ++b) table[b].resize(buckets[b].labels.size());
  std::vector<Tally> perTagTally(kTagCount);
  Tally all;
  double detectMs = 0;
  int detectRuns = 0;
  using clock = std::chrono::steady_clock;

  // QR frames by occlusion band (as the occlusion table), then the codes with a finder
  // square covered, other pictures and empty scenes.
  enum QrSet { kClear, kLight, kHeavy, kFinderCovered, kOther, kEmpty, kQrSets };
  // In the order of QrSet, whose values index both this list and qrTally. The order also carries
  // meaning further down: the sets before kFinderCovered have an outline-given figure, and those
  // before kOther contain a code.
  const char* const qrSetNames[kQrSets] = {"code, no occlusion", "code, 2–12 % covered", "code, 12–25 % covered",
                                           "code, a finder square covered", "other picture (no code)",
                                           "empty scene (no code)"};
  std::vector<QrTally> qrTally(kQrSets);
  // Reads `frame` with every reader into `set`; `expected` empty where there is no code.
  // Answers whether the scanner read the expected text.
  auto readQr = [&](const cv::Mat& frame, QrSet set, const std::string& expected) {
    // The conversion to grey is done once, outside the timed part, so the times compare the
    // readers alone.
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    QrTally& x = qrTally[set];
    ++x.frames;
    bool scannerRight = false;
    for (int r = 0; r < kReaders; ++r) {
      auto t0 = clock::now();
      auto texts = r == kZbar ? qr.zbarOnly(gray) : r == kZxing ? qr.zxingOnly(gray) : qr.decode(gray);
      x.ms[r] += std::chrono::duration<double, std::milli>(clock::now() - t0).count();
      bool right = false, wrong = false;
      // Every text of the frame is looked at, but each flag counts once: two wrong texts in one
      // frame add 1 to wrong. With an empty expected text, whatever non-empty text a reader gives
      // is wrong.
      for (auto& s : texts) (s == expected ? right : wrong) = true;
      x.right[r] += right, x.wrong[r] += wrong;
      if (r == kScanner) scannerRight = right;
    }
    return scannerRight;
  };

  // Extracts the features once and matches them against each target, so the time holds one
  // extraction plus kTagCount matches, without the grey conversion. Answers the indices of the
  // tags found; an empty list means none.
  auto detectAll = [&](const cv::Mat& frame) {
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    auto t0 = clock::now();
    auto features = detector.features(gray);
    std::vector<int> found;
    for (int t = 0; t < kTagCount; ++t)
      if (detector.detect(features, targets[t])) found.push_back(t);
    detectMs += std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    ++detectRuns;
    return found;
  };

  for (int t = 0; t < kTagCount; ++t) {
    for (int i = 0; i < perTag; ++i) {
      ViewConditions c = view.randomConditions(rnd);
      cv::Mat bg = view.background(rnd);
      // The factor is the largest 32-bit value, so a unit() of up to 1 gives a seed that fits the
      // type.
      std::uint32_t noiseSeed = static_cast<std::uint32_t>(rnd.unit() * 4294967295.0);
      // Two generators with the same seed, so that the tag and its QR code start from the same
      // random state and their results can be compared frame by frame. As rnd itself is not handed
      // to render here, what render draws does not shift the views that follow.
      SeededRandom frameRnd(noiseSeed), qrRnd(noiseSeed);
      RenderedView v = view.render(tags[t], bg, c, frameRnd);
      auto found = detectAll(v.frame);
      save(v.frame, "tag", tagName(t), c);
      Tally one;
      one.frames = 1;
      // A frame can find its own tag and others as well; it then counts as right and as wrong, and
      // the zero-wrong target still fails.
      for (int f : found) (f == t ? one.right : one.wrong) = 1;
      // The same view of the tag's QR code.
      RenderedView q = view.render(qrs[t], bg, c, qrRnd);
      // The same limits as in the occlusion buckets above. Keep them equal, or the QR bands and
      // the occlusion table will no longer describe the same frames.
      QrSet band = c.occlusion <= 0 ? kClear : c.occlusion < 0.12 ? kLight : kHeavy;
      one.qrRight = readQr(q.frame, band, tagName(t));
      save(q.frame, "qr", tagName(t), c);
      // The same code read with its place given (the true outline): what the reading
      // can do when locating is perfect, so that the two failures can be told apart.
      {
        // Module coordinates have their origin at the code's own corner, so the quiet zone starts
        // at a negative value. For a code of 25 modules with a quiet zone of 4, the picture would
        // run from -4 to 29. These outer corners are the ones paired with q.corners, since the
        // rendered picture includes the quiet zone.
        const float n = static_cast<float>(qrSides[t]), q0 = -kQrQuietModules, q1 = n + kQrQuietModules;
        cv::Mat H =
            cv::getPerspectiveTransform(std::vector<cv::Point2f>{{q0, q0}, {q1, q0}, {q1, q1}, {q0, q1}}, q.corners);
        cv::Mat gray;
        cv::cvtColor(q.frame, gray, cv::COLOR_BGR2GRAY);
        // The reader may answer several texts; one match is enough, and assigning 1 rather than
        // adding keeps the frame from counting twice.
        for (auto& s : grid.readAt(gray, H, static_cast<int>(n), &QrScanner::readDrawn))
          if (s == tagName(t)) one.qrPlaced = 1;
        qrTally[band].placed += one.qrPlaced;
      }
      // Adds this frame's 0 or 1 flags to one total. The same frame goes into the overall tally,
      // its tag's tally and one row of each factor's table, so the frames in each of those tables
      // sum to all.frames.
      auto add = [&](Tally& into) {
        into.frames += one.frames, into.right += one.right, into.wrong += one.wrong, into.qrRight += one.qrRight,
            into.qrPlaced += one.qrPlaced;
      };
      add(all);
      add(perTagTally[t]);
      for (size_t b = 0; b < buckets.size(); ++b) add(table[b][buckets[b].bucket(c)]);
    }
  }

  int decoyFinds = 0, emptyFinds = 0;
  // The decoy picture is picked by i alone, so --seed changes its view and background but not the
  // picture.
  for (int i = 0; i < decoys; ++i) {
    ViewConditions c = view.randomConditions(rnd);
    cv::Mat bg = view.background(rnd);
    RenderedView v = view.render(makeDecoyPicture(static_cast<std::uint32_t>(i)), bg, c, rnd);
    // Counts the frame once, however many tags were found in it.
    if (!detectAll(v.frame).empty()) ++decoyFinds;
    readQr(v.frame, kOther, "");
    save(v.frame, "other", "", c);
  }
  for (int i = 0; i < empties; ++i) {
    ViewConditions c = view.randomConditions(rnd);
    // No picture is rendered here: the background is only degraded. The scale, tilt and roll in
    // the saved labels are drawn values without a tag to apply them to.
    cv::Mat frame = view.degrade(view.background(rnd), c, rnd);
    if (!detectAll(frame).empty()) ++emptyFinds;
    readQr(frame, kEmpty, "");
    save(frame, "empty", "", c);
  }
  // A thumb over one of the three finder squares (12 x 12 modules from that corner,
  // quiet zone included), the rest of the view as random, without the occluding patch.
  const int finderCovered = perTag / 10;
  // The count comes from an integer division: the default of 200 views per tag gives 20 per code,
  // and fewer than 10 gives none. These frames enter only the QR set of their own, not the tag
  // tallies.
  for (int t = 0; t < kTagCount; ++t)
    for (int i = 0; i < finderCovered; ++i) {
      ViewConditions c = view.randomConditions(rnd);
      // Cleared after the draw, so the patch over the finder square is the only cover.
      c.occlusion = 0;
      // A cv::Mat copy shares its pixels. Without clone() the patch would be painted into qrs[t]
      // itself and pile up over the following views.
      cv::Mat covered = qrs[t].clone();
      // The side of 12 modules in the picture's pixels. Multiplying before the integer division
      // keeps the precision: a 660-pixel picture of 25 modules plus 2 × 4 quiet ones gives 660 *
      // 12 / 33 = 240.
      int cover = covered.cols * 12 / (qrSides[t] + 2 * kQrQuietModules);
      // Top left, top right and bottom left; the fourth corner of a QR code has no finder square.
      const cv::Point corners[] = {{0, 0}, {covered.cols - cover, 0}, {0, covered.rows - cover}};
      const auto colour = rnd.triple(40, 200);  // before the corner: the order the set was first made in
      cv::rectangle(covered, cv::Rect(corners[rnd.between(0, 2)], cv::Size(cover, cover)),
                    cv::Scalar(colour[0], colour[1], colour[2]), cv::FILLED);
      RenderedView v = view.render(covered, view.background(rnd), c, rnd);
      readQr(v.frame, kFinderCovered, tagName(t));
      save(v.frame, "qr-finder-covered", tagName(t), c);
    }
  const QrTally& clear = qrTally[kClear];
  const QrTally& light = qrTally[kLight];
  // Taken over every set, the finder-covered one and the frames without a code included, but only
  // for the scanner; wrong texts of the single readers do not touch the targets.
  int qrWrong = 0;
  for (const QrTally& x : qrTally) qrWrong += x.wrong[kScanner];
  const int decoyQr = qrTally[kOther].wrong[kScanner];
  // Means weighted by frames: the times of the sets are summed first and divided by the joint
  // number of frames. codeMs holds sums until the loop after qrFrames divides it, and leaves out
  // the finder-covered set. std::max avoids dividing by zero when a count option is 0.
  double emptyMs[kReaders] = {}, codeMs[kReaders] = {};
  int qrFrames = 0;
  for (int r = 0; r < kReaders; ++r) {
    emptyMs[r] = (qrTally[kOther].ms[r] + qrTally[kEmpty].ms[r]) / std::max(1, qrTally[kOther].frames + qrTally[kEmpty].frames);
    codeMs[r] = (clear.ms[r] + light.ms[r] + qrTally[kHeavy].ms[r]);
  }
  qrFrames = clear.frames + light.frames + qrTally[kHeavy].frames;
  for (double& m : codeMs) m /= std::max(1, qrFrames);

  // The whole report is built in memory, as its destination is chosen only at the end by
  // writeReport.
  std::ostringstream md;
  md << "# Tag recognition report\n\n"
     << "Made by `tools/recognition-report.sh` (the program `tag_recognition_report`, seed " << seed << "). "
     << "Every frame is 640 × 480, generated: a tag through a random perspective view (tilt up to 50°, "
        "side 15–90 % of the frame height, any in-plane rotation) over a random background, then blur, noise, "
        "dimmed light (30–100 %) and an occluding patch (up to 25 % of the tag). The detector runs on each "
        "frame on its own, with all five tags armed (the game arms one); the tracker's hysteresis and optical "
        "flow are not used here, so these are single-frame figures. Each tag's QR code is rendered in the same "
        "view and read by the game's QR scanner; the column \"QR, outline given\" reads the same frame with the "
        "code's true outline handed to the module reader, so that codes the scanner failed to locate can be told "
        "from codes whose modules are too damaged for level-H error correction. The QR figures here are for this one "
        "style of occlusion (a single patch over the middle of an edge, level-H codes, Gaussian blur); blobs of any "
        "shape anywhere, all levels and motion blur are in \"QR codes\" below. Times are on one core.\n\n";
  md << "## Summary\n\n| measure | result | target |\n|---|---|---|\n";
  md << "| tag frames recognised as the right tag | " << all.right << " / " << all.frames << " = "
     << pct(all.right, all.frames) << " | ≥ 95 % |\n";
  md << "| tag frames recognised as a wrong tag | " << all.wrong << " | 0 |\n";
  md << "| other-picture frames with a tag found | " << decoyFinds << " / " << decoys << " | 0 |\n";
  md << "| empty-scene frames with a tag found | " << emptyFinds << " / " << empties << " | 0 |\n";
  md << "| QR codes decoded to the right text (same views) | " << all.qrRight << " / " << all.frames << " = "
     << pct(all.qrRight, all.frames) << " | – (bound by the row below) |\n";
  md << "| the same codes read with their outline given (perfect locating) | " << all.qrPlaced << " / " << all.frames
     << " = " << pct(all.qrPlaced, all.frames) << " | – |\n";
  md << "| QR codes read without occlusion (tag views) | " << clear.right[kScanner] << " / " << clear.frames << " = "
     << pct(clear.right[kScanner], clear.frames) << " | ≥ 99 % |\n";
  md << "| QR codes read with 2–12 % covered (edge patch) | " << light.right[kScanner] << " / " << light.frames << " = "
     << pct(light.right[kScanner], light.frames) << " | ≥ 97 % |\n";
  md << "| QR frames read as a wrong text (all sets) | " << qrWrong << " | 0 |\n";
  md << "| other-picture frames with a QR text | " << decoyQr << " / " << decoys << " | 0 |\n";
  // std::fixed and the precision stay set on md, so all the times and ratios from here on have two
  // decimals. The percentages are not affected, as pct formats them in its own stream.
  md << "| mean detection time (features + 5 targets) | " << std::fixed << std::setprecision(2)
     << detectMs / std::max(1, detectRuns) << " ms | (see the benchmark) |\n";
  md << "| QR time, frame without a code, against zbar alone | " << emptyMs[kScanner] << " ms / " << emptyMs[kZbar]
     << " ms = " << emptyMs[kScanner] / emptyMs[kZbar] << " × | ≤ 1.2 × |\n";
  md << "| QR time, frame with a clear code, against zbar alone | " << clear.meanMs(kScanner) << " ms / "
     << clear.meanMs(kZbar) << " ms = " << clear.meanMs(kScanner) / clear.meanMs(kZbar) << " × | ≤ 1 × |\n\n";
  md << "## Per tag\n\n| tag | frames | right | wrong | QR decoded | QR, outline given |\n|---|---|---|---|---|---|\n";
  for (int t = 0; t < kTagCount; ++t) {
    auto& x = perTagTally[t];
    md << "| " << tagName(t) << " | " << x.frames << " | " << pct(x.right, x.frames) << " | " << x.wrong << " | "
       << pct(x.qrRight, x.frames) << " | " << pct(x.qrPlaced, x.frames) << " |\n";
  }
  for (size_t b = 0; b < buckets.size(); ++b) {
    md << "\n## " << buckets[b].factor
       << "\n\n| condition | frames | right | wrong | QR decoded | QR, outline given |\n|---|---|---|---|---|---|\n";
    for (size_t k = 0; k < buckets[b].labels.size(); ++k) {
      auto& x = table[b][k];
      md << "| " << buckets[b].labels[k] << " | " << x.frames << " | " << pct(x.right, x.frames) << " | " << x.wrong
         << " | " << pct(x.qrRight, x.frames) << " | " << pct(x.qrPlaced, x.frames) << " |\n";
    }
  }
  md << "\n## QR readers side by side\n\n"
     << "The same frames read by zbar alone, by zxing-cpp alone and by the scanner (zxing-cpp, then, only where a "
        "finder square shows, the neighbourhood of each group of finders enlarged to about eight pixels a module and "
        "sharpened, read by zxing-cpp and zbar, and the code redrawn from two finder squares). The finder-covered set is " << finderCovered << " views per code with a patch over one finder "
        "square (12 × 12 modules from its corner) and no other occlusion. A frame counts as wrong when it gives any "
        "text but its own code's; on frames without a code every text is wrong.\n\n"
     << "| frames | n | zbar alone | zxing-cpp alone | the scanner | wrong texts (zbar / zxing-cpp / scanner) | "
        "outline given |\n|---|---|---|---|---|---|---|\n";
  // On frames without a code there is no right answer, so the three reading columns show a dash
  // and only the wrong texts count.
  for (int k = 0; k < kQrSets; ++k) {
    const QrTally& x = qrTally[k];
    bool code = k < kOther;
    md << "| " << qrSetNames[k] << " | " << x.frames;
    for (int r = 0; r < kReaders; ++r) md << " | " << (code ? pct(x.right[r], x.frames) : "–");
    md << " | " << x.wrong[kZbar] << " / " << x.wrong[kZxing] << " / " << x.wrong[kScanner] << " | "
       << (k < kFinderCovered ? pct(x.placed, x.frames) : "–") << " |\n";
  }
  md << "\nMean time per frame, one core:\n\n| frames | zbar alone | zxing-cpp alone | the scanner | scanner / zbar "
        "|\n|---|---|---|---|---|\n";
  // Expects means per frame, one for each Reader, and adds the scanner's ratio to zbar as the last
  // column.
  auto timeRow = [&](const std::string& name, const double* ms) {
    md << "| " << name;
    for (int r = 0; r < kReaders; ++r) md << " | " << ms[r] << " ms";
    md << " | " << ms[kScanner] / ms[kZbar] << " × |\n";
  };
  for (int k = 0; k < kQrSets; ++k) {
    double ms[kReaders];
    for (int r = 0; r < kReaders; ++r) ms[r] = qrTally[k].meanMs(r);
    timeRow(qrSetNames[k], ms);
  }
  timeRow("all frames with a code (the three bands)", codeMs);
  timeRow("all frames without a code", emptyMs);

  // Compared in whole numbers so that rounding cannot pass a miss: 9496 of 10000 prints as 95.0 %,
  // yet 949600 is less than 950000 and the target fails.
  bool tagsMet = all.right * 100 >= 95 * all.frames && all.wrong == 0 && decoyFinds == 0 && emptyFinds == 0;
  // No target for all bands together: the 12–25 % band is partly beyond level-H error
  // correction, so even perfect locating (the outline-given row) reads well under 90 %.
  bool qrMet = clear.right[kScanner] * 100 >= 99 * clear.frames &&
               light.right[kScanner] * 100 >= 97 * light.frames && qrWrong == 0 &&
               emptyMs[kScanner] <= 1.2 * emptyMs[kZbar] && clear.meanMs(kScanner) <= clear.meanMs(kZbar);
  // Two of the QR targets compare measured times, so the same seed can give another verdict on
  // another machine or run. The heavy and finder-covered sets enter the verdict only through their
  // wrong texts.
  bool met = tagsMet && qrMet;
  md << "\nTag targets " << (tagsMet ? "met" : "NOT met") << "; QR targets " << (qrMet ? "met" : "NOT met") << ".\n";
  // The verdict becomes the exit status, so a calling script can fail on a missed target without
  // reading the report.
  return writeReport(md.str(), out, "report", met);
}
