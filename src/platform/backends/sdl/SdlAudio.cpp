/*
 * Plays clips through SDL2_mixer for named sources, sharing two maps: the chunks already loaded
 * and the channel each source was last given. Nothing sounds until open() has succeeded; before
 * that, requests are only recorded. play() and playOneShot() take their chunk from the cache,
 * start it on a free channel and then set its volume. Only play() remembers the channel, which
 * stop() and playing() look up.
 */
#include "platform/backends/sdl/SdlAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/services/Log.h"
#include "platform/backends/sdl/AssetPaths.h"
#include "platform/backends/sdl/QuietAlsa.h"

namespace horror {

SdlAudio::SdlAudio(std::vector<std::filesystem::path> folders, Log* log) : folders_(std::move(folders)), log_(log) {}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  // Channels halt before the chunks are freed, since a sounding channel still reads its chunk.
  Mix_HaltChannel(-1);
  for (auto& [k, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open() {
  if (open_) return true;
  silenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // No audio device is no fault of the game: one line, and the game plays on silently.
    if (log_) {
      log_->write(std::string("no sound: ") + SDL_GetError());
      log_->warn("no audio device: playing without sound");
    }
    return false;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  Mix_AllocateChannels(32);
  open_ = true;
  return true;
}

Mix_Chunk* SdlAudio::chunk(const std::string& clip) {
  if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  if (auto file = findAsset(clip, folders_)) c = Mix_LoadWAV(file->string().c_str());
  if (!c && log_) log_->write("sound not loaded: " + clip);
  chunks_[clip] = c;  // a failure is remembered, so it is reported once
  return c;
}

namespace {
// 0.5 gives 0.5 * 128 = 64; 1.7 is clamped to 1 first and gives 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

void SdlAudio::play(const std::string& source, const std::string& clip, bool loop, float volume) {
  record.add("play " + source + " " + clip);
  if (!open_) return;
  if (auto it = channels_.find(source); it != channels_.end()) {
    Mix_HaltChannel(it->second);
    channels_.erase(it);
  }
  if (Mix_Chunk* c = chunk(clip)) {
    // Channel -1 asks for a free one, and the result is -1 when all are busy. A loop count of -1
    // repeats endlessly, 0 plays once.
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch >= 0) {
      // Volume belongs to the channel, not the clip: unset, the sound would keep the level of the
      // channel's previous user.
      Mix_Volume(ch, mixVolume(volume));
      channels_[source] = ch;
    }
  }
}

void SdlAudio::stop(const std::string& source) {
  record.add("stop " + source);
  auto it = channels_.find(source);
  if (it == channels_.end()) return;
  if (open_) Mix_HaltChannel(it->second);
  channels_.erase(it);
}

void SdlAudio::playOneShot(const std::string& source, const std::string& clip, float volume) {
  record.add("oneshot " + source + " " + clip);
  if (!open_) return;
  if (Mix_Chunk* c = chunk(clip)) {
    int ch = Mix_PlayChannel(-1, c, 0);
    if (ch >= 0) Mix_Volume(ch, mixVolume(volume));
  }
}

bool SdlAudio::playing(const std::string& source) const {
  auto it = channels_.find(source);
  return open_ && it != channels_.end() && Mix_Playing(it->second) != 0;
}

}  // namespace horror
