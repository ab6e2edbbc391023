// The AR tracker of the web build. The camera tag tracker (OpenCV's feature matching)
// is not compiled for the browser: a tag is never found here. Instead the tags' QR
// codes open the missions (the QR scene, BrowserQrReader), and the first time a scene
// arms a tag the player is told so, once. The torch is the browser camera's.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/services/ArTracker.h"
#include "platform/backends/web/BrowserCamera.h"

namespace horror {

class BrowserTagTracker : public ArTracker {
 public:
  explicit BrowserTagTracker(std::shared_ptr<BrowserCamera> camera) : camera_(std::move(camera)) {}
  ~BrowserTagTracker() override;

  void arm(const std::string& target, bool on) override;
  bool armed(const std::string& target) const override { return armed_.count(target) > 0; }
  bool tracked(const std::string&) const override { return false; }
  std::vector<ArEvent> poll() override { return {}; }
  void setTorch(bool on) override;
  bool torch() const override { return torch_; }

 private:
  std::shared_ptr<BrowserCamera> camera_;
  std::set<std::string> armed_;
  bool torch_ = false;
};

}  // namespace horror
