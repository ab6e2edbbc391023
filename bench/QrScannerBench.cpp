// QR decoding speed per 640 x 480 frame. Compare in the same run:
//   BM_Qr_*                        QR decoding per frame (the scanner)
//   BM_ZbarAlone_*                 zbar alone on the same frames (the QR baseline)
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"

using namespace horror;

namespace {

enum class Code { None, Clear, FinderCovered };

// The scanner (zxing-cpp, second looks where a finder shows) against zbar alone on the
// same frame: the baseline for the ratios.
void qrRead(benchmark::State& state, Code code, bool zbarAlone) {
  cv::setNumThreads(1);
  SyntheticView sv;
  SeededRandom rnd(3);
  cv::Mat frame = sv.background(rnd);
  if (code != Code::None) {
    cv::Mat picture = makeQrPicture("Tag_01");
    // A thumb over the top-left finder square: the redrawn reading.
    if (code == Code::FinderCovered) cv::rectangle(picture, cv::Rect(0, 0, picture.cols * 2 / 5, picture.rows * 2 / 5), cv::Scalar(80, 70, 60), cv::FILLED);
    ViewConditions c;
    c.scale = 0.5, c.tiltDeg = 20, c.noiseSigma = 3;
    frame = sv.render(picture, frame, c, rnd).frame;
  }
  cv::Mat gray;
  cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
  QrScanner qr;
  size_t decoded = 0;
  for (auto _ : state) decoded += (zbarAlone ? qr.zbarOnly(gray) : qr.decode(gray)).size();
  state.counters["decoded_share"] = static_cast<double>(decoded) / static_cast<double>(state.iterations());
}
void BM_Qr_WithCode(benchmark::State& s) { qrRead(s, Code::Clear, false); }
void BM_Qr_NoCode(benchmark::State& s) { qrRead(s, Code::None, false); }
void BM_Qr_FinderCovered(benchmark::State& s) { qrRead(s, Code::FinderCovered, false); }
void BM_ZbarAlone_WithCode(benchmark::State& s) { qrRead(s, Code::Clear, true); }
void BM_ZbarAlone_NoCode(benchmark::State& s) { qrRead(s, Code::None, true); }
void BM_ZbarAlone_FinderCovered(benchmark::State& s) { qrRead(s, Code::FinderCovered, true); }
BENCHMARK(BM_Qr_WithCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qr_NoCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qr_FinderCovered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbarAlone_WithCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbarAlone_NoCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZbarAlone_FinderCovered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
