/*
 * Runs the SDL audio backend on SDL's dummy driver, so the sound calls can be tested on a machine
 * without speakers. The test writes a short WAV file into a temporary folder named after the
 * process, makes that folder the backend's scene folder, then plays, stops and asks for clips that
 * cannot be loaded. Results are read from the playing state, the backend's record of requests and
 * the captured log.
 */
#include "platform/backends/sdl/SdlAudio.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/services/Log.h"

namespace horror {
namespace {

// A second of a quiet tone as 16-bit mono PCM.
void writeWav(const std::filesystem::path& file) {
  const std::uint32_t rate = 22050, samples = rate;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  // The RIFF size counts what follows it: 36 header bytes plus 22050 samples of 2 bytes, so 44136.
  u32(36 + samples * 2);
  out << "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out << "data";
  u32(samples * 2);
  // A sawtooth from 0 to 1960 that repeats every 50 samples, which is 441 Hz at this rate.
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i % 50) * 40));
}

TEST(SdlAudio, PlaysStopsAndRecordsClipsFromTheSceneFolder) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto dir = std::filesystem::temp_directory_path() / ("horror-audio-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "sounds");
  writeWav(dir / "sounds" / "title.wav");
  Log log;
  log.setStderr(false);
  log.setCapture(true);
  {
    SdlAudio audio({dir}, &log);
    if (!audio.open()) GTEST_SKIP() << "no audio device";
    audio.play("Title/Music", "sounds/title.wav", true, 0.8f);
    EXPECT_TRUE(audio.playing("Title/Music"));
    audio.playOneShot("Title/Music", "sounds/title.wav", 1);
    audio.stop("Title/Music");
    EXPECT_FALSE(audio.playing("Title/Music"));
    audio.play("Other", "../escape.wav", false, 1);  // outside the scene folders: not loaded
    audio.play("Other", "sounds/missing.wav", false, 1);
    EXPECT_FALSE(audio.playing("Other"));
    // The record lists requests, not successes, so the two clips that could not be loaded appear
    // too.
    EXPECT_EQ(audio.record.events(),
              (std::vector<std::string>{"play Title/Music sounds/title.wav", "oneshot Title/Music sounds/title.wav",
                                        "stop Title/Music", "play Other ../escape.wav",
                                        "play Other sounds/missing.wav"}));
  }
  auto lines = log.captured();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "sound not loaded: sounds/missing.wav"), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace horror
