#include "backends/fluid/FluidMusic.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audio/Loudness.h"
#include "audio/Smf.h"
#include "lib/FileIo.h"

namespace xelto {

namespace {

// The synthesizer's master gain. FluidSynth's default (0.2) lets a full arrangement peak near full
// scale; this keeps our tracks at about -6 dBFS, room for the effects that are mixed over them.
constexpr double kSynthGain = 0.15;
// After a track played once has sent its last event, its notes and reverb ring on this long.
constexpr double kReleaseSeconds = 1.2;
constexpr int32_t kChannels = 16;
constexpr int32_t kPolyphony = 64;

void Silent(int, const char*, void*) {}

void QuietFluidLog() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, Silent, nullptr);
  }
}

// The plan whose cut sample headers the soundfont files opened on this thread read: the loader
// thread's, while it reads the font. Other threads read the file as it is.
thread_local const SoundFontPlan* tPlan = nullptr;

struct FontFile {
  std::FILE* file;
  const SoundFontPlan* plan;
};

// The soundfont is opened only through the check of the files we read, by us and by the
// synthesizer, which opens it again to read samples as they are needed: never a pipe or a device
// (which would hold up the loading for ever), never one past the limit of a soundfont.
std::FILE* OpenFont(const char* filename) {
  UniqueFd fd(OpenFileOf(FileKind::kSoundFont, filename, nullptr));
  if (fd.Get() < 0) return nullptr;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  std::FILE* f = ::fdopen(fd.Get(), "rb");
  if (f != nullptr) fd.Release();
  return f;
}
void* OpenChecked(const char* filename) {
  std::FILE* f = OpenFont(filename);
  if (f == nullptr) return nullptr;
  return std::make_unique<FontFile>(FontFile{f, tPlan}).release();  // CloseChecked takes it back
}
FontFile& FileOf(void* handle) { return *static_cast<FontFile*>(handle); }
int ReadChecked(void* buf, fluid_long_long_t count, void* handle) {
  if (count < 0) return FLUID_FAILED;
  const auto n = static_cast<size_t>(count);
  FontFile& h = FileOf(handle);
  const off_t at = ::ftello(h.file);
  if (at < 0 || std::fread(buf, 1, n, h.file) != n) return FLUID_FAILED;
  if (h.plan != nullptr) h.plan->Patch(at, {static_cast<uint8_t*>(buf), n});
  return FLUID_OK;
}
int SeekChecked(void* handle, fluid_long_long_t offset, int origin) {
  return ::fseeko(FileOf(handle).file, static_cast<off_t>(offset), origin) == 0 ? FLUID_OK
                                                                                : FLUID_FAILED;
}
fluid_long_long_t TellChecked(void* handle) { return ::ftello(FileOf(handle).file); }
int CloseChecked(void* handle) {
  const std::unique_ptr<FontFile> h(static_cast<FontFile*>(handle));
  return std::fclose(h->file) == 0 ? FLUID_OK : FLUID_FAILED;
}

// The tracks are loaded one after the other at start-up; once none has come for this long, the
// font is read for the ones there are. A start or a wait for the font does not wait at all, and
// no track at all waits no longer than the longest.
constexpr auto kQuietAfterLoad = std::chrono::milliseconds(50);
constexpr auto kLongestWait = std::chrono::milliseconds(1000);

// A quick look at the file's header: a soundfont is a RIFF file of form "sfbk". Catching a missing
// or foreign file here lets Available() answer at once instead of after the background load.
// False with the reason in `why`; a missing file gives an empty reason (no music, nothing said).
bool LooksLikeSoundFont(const std::string& path, std::string* why) {
  int err = 0;
  UniqueFd fd(OpenFileOf(FileKind::kSoundFont, path, why, &err));
  if (fd.Get() < 0) {
    if (err == ENOENT) why->clear();
    return false;
  }
  char head[12] = {};
  if (::pread(fd.Get(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
      std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
    *why = "not a soundfont (no RIFF sfbk header)";
    return false;
  }
  return true;
}

int16_t ToPcm(float v) {
  const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
  return static_cast<int16_t>(std::lrint(scaled));
}

}  // namespace

// Every instrument the song plays a note with (SoundFontPlan::NotesOf says how a note's bank and
// program are found), in the order of their first notes.
std::vector<FluidMusicOutput::Preset> FluidMusicOutput::PresetsOf(const SmfSong& song) {
  std::vector<Preset> out;
  for (const SoundFontPlan::Note& n : SoundFontPlan::NotesOf(song)) {
    if (std::none_of(out.begin(), out.end(),
                     [&](const Preset& p) { return p.bank == n.bank && p.program == n.program; })) {
      out.push_back({n.bank, n.program});
    }
  }
  return out;
}

uint16_t FluidMusicOutput::ChannelsOnFirstProgram(const SmfSong& song) {
  uint16_t changed = 0, first = 0;
  for (const SmfEvent& e : song.events) {
    const auto bit = static_cast<uint16_t>(1u << (e.status & 0x0F));
    if ((e.status & 0xF0) == 0xC0) changed |= bit;
    if ((e.status & 0xF0) == 0x90 && e.data2 != 0 && (changed & bit) == 0) first |= bit;
  }
  return first;
}

std::string DefaultSoundFont() {
  for (const char* path :
       {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return "";
}

void FluidMusicOutput::SettingsDeleter::operator()(_fluid_hashtable_t* s) const {
  delete_fluid_settings(s);
}
void FluidMusicOutput::SynthDeleter::operator()(_fluid_synth_t* s) const { delete_fluid_synth(s); }

FluidMusicOutput::FluidMusicOutput(std::string soundFontPath, int32_t sampleRate)
    : fontPath_(std::move(soundFontPath)), rate_(sampleRate) {
  std::string why;
  if (rate_ < 8000 || rate_ > 192000 || !LooksLikeSoundFont(fontPath_, &why)) {
    if (!why.empty()) {
      std::fprintf(stderr, "xelto: warning: soundfont %s not used: %s\n", fontPath_.c_str(),
                   why.c_str());
    }
    fontState_ = FontState::Failed;
    return;
  }
  QuietFluidLog();
  settings_.reset(new_fluid_settings());
  if (!settings_) {
    fontState_ = FontState::Failed;
    return;
  }
  fluid_settings_setnum(settings_.get(), "synth.sample-rate", rate_);
  fluid_settings_setnum(settings_.get(), "synth.gain", kSynthGain);
  // Every voice costs the same to render, sounding or dying away, and the string parts leave
  // dozens of long release tails behind: past 64 voices FluidSynth ends released voices first,
  // the quietest and oldest of them, which keeps the music within a few per cent of one core.
  fluid_settings_setint(settings_.get(), "synth.polyphony", kPolyphony);
  fluid_settings_setint(settings_.get(), "synth.reverb.active", 1);
  fluid_settings_setint(settings_.get(), "synth.chorus.active", 1);
  // Only the samples of the instruments our tracks use are read into memory (pinned below), not
  // the whole soundfont: the General MIDI font would otherwise keep 150 MB resident.
  fluid_settings_setint(settings_.get(), "synth.dynamic-sample-loading", 1);
  synth_.reset(new_fluid_synth(settings_.get()));
  if (!synth_) {
    fontState_ = FontState::Failed;
    return;
  }
  // Tried before the synthesizer's own loader, which then never needs to open the file itself.
  if (fluid_sfloader_t* loader = new_fluid_defsfloader(settings_.get())) {
    fluid_sfloader_set_callbacks(loader, OpenChecked, ReadChecked, SeekChecked, TellChecked,
                                 CloseChecked);
    fluid_synth_add_sfloader(synth_.get(), loader);  // the synthesizer owns it now
  }
  // Linear interpolation of the samples: a tenth cheaper than the default fourth-order one, and
  // what it changes in our tracks stays about 40 dB below the music.
  fluid_synth_set_interp_method(synth_.get(), -1, FLUID_INTERP_LINEAR);
  available_ = true;
  loader_ = std::thread([this] { LoadFont(); });
}

FluidMusicOutput::~FluidMusicOutput() {
  {
    std::lock_guard lock(fontMutex_);
    stopping_ = true;
  }
  pinWanted_.notify_all();
  // A soundfont load cannot be interrupted: wait for it before the synthesizer goes away.
  if (loader_.joinable()) loader_.join();
}

// Until the tracks have come in (or the font is wanted, or the wait is over): their notes say which
// samples are read.
void FluidMusicOutput::WaitForTracks() {
  const auto begin = std::chrono::steady_clock::now();
  std::unique_lock lock(fontMutex_);
  while (!stopping_ && !fontWanted_) {
    const auto now = std::chrono::steady_clock::now();
    if (now - begin >= kLongestWait) break;
    if (tracksLoaded_ > 0 && now - lastLoad_ >= kQuietAfterLoad) break;
    const auto until = tracksLoaded_ > 0
                           ? std::min(lastLoad_ + kQuietAfterLoad, begin + kLongestWait)
                           : begin + kLongestWait;
    pinWanted_.wait_until(lock, until);
  }
}

void FluidMusicOutput::LoadFont() {
  WaitForTracks();
  {
    std::lock_guard lock(fontMutex_);
    if (stopping_) {
      fontState_.store(FontState::Failed, std::memory_order_release);
      fontLoaded_.notify_all();
      return;
    }
  }
  // A plan of the samples the tracks' notes can sound; none (the whole font) without notes or for
  // a font whose tables it cannot follow.
  std::unique_ptr<SoundFontPlan> plan;
  {
    std::vector<SoundFontPlan::Note> notes;
    {
      std::lock_guard lock(fontMutex_);
      notes = notes_;
    }
    if (std::FILE* f = notes.empty() ? nullptr : OpenFont(fontPath_.c_str())) {
      if (auto read = SoundFontPlan::Read(f, nullptr); read && read->Keep(notes)) {
        plan = std::make_unique<SoundFontPlan>(std::move(*read));
      }
      std::fclose(f);
    }
  }
  const auto begin = std::chrono::steady_clock::now();
  tPlan = plan.get();
  // Not assigning the font's presets to the channels: that would give each its first program and
  // read that instrument's samples (the piano's, some ten megabytes) although our tracks set
  // their own programs before they play.
  int font = fluid_synth_sfload(synth_.get(), fontPath_.c_str(), 0);
  const bool ok = font != FLUID_FAILED;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
  {
    std::lock_guard lock(fontMutex_);
    plan_ = std::move(plan);
    // A track loaded while the font was read may want samples that were left out.
    const bool reload = plan_ && !plan_->Keeps(notes_);
    reloadWanted_ = reloadWanted_ || reload;
    // Only the channels a track plays on the program they start with get it now; the others
    // stay without one until a track sets theirs.
    for (int chan = 0; ok && chan < kChannels; ++chan) {
      const auto bit = static_cast<uint16_t>(1u << chan);
      if ((keepFirstProgram_ & bit) != 0) {
        fluid_synth_program_change(synth_.get(), chan, 0);
      } else {
        unsetPrograms_ |= bit;
      }
    }
    if (ok) fontLoadSeconds_ = took.count();
    fontState_.store(!ok      ? FontState::Failed
                     : reload ? FontState::Loading
                              : FontState::Ready,
                     std::memory_order_release);
  }
  fontLoaded_.notify_all();
  if (ok) PinPresets(font);
  tPlan = nullptr;
}

// Reads the samples of every instrument a loaded track uses, here rather than on the audio thread
// at the track's program changes, where reading them from disk would stall the sound; pinned,
// they stay in memory when a channel changes to another instrument.
void FluidMusicOutput::PinPresets(int font) {
  std::unique_lock lock(fontMutex_);
  while (true) {
    pinWanted_.wait(lock, [this] { return stopping_ || reloadWanted_ || !pinQueue_.empty(); });
    if (stopping_) return;
    if (reloadWanted_) {
      reloadWanted_ = false;
      lock.unlock();
      font = ReloadWhole(font);
      lock.lock();
      continue;
    }
    const std::vector<Preset> presets = std::move(pinQueue_);
    pinQueue_.clear();
    pinned_.insert(pinned_.end(), presets.begin(), presets.end());
    lock.unlock();
    for (const Preset& p : presets) fluid_synth_pin_preset(synth_.get(), font, p.bank, p.program);
    lock.lock();
  }
}

// The font read again, whole, over the one with samples left out: the tracks' instruments are
// pinned in it and let go in the other (whose samples then leave memory), and each channel gets
// its instrument from it, so that from now on every note sounds as with the whole font. For a
// track whose notes want a sample that was left out: the game's tracks are all loaded before the
// font is read, so this is for a player of other tracks.
int FluidMusicOutput::ReloadWhole(int font) {
  tPlan = nullptr;
  const int whole = fluid_synth_sfload(synth_.get(), fontPath_.c_str(), 0);
  if (whole == FLUID_FAILED) {
    // The font with samples left out stays, and plays on.
    fontState_.store(FontState::Ready, std::memory_order_release);
    fontLoaded_.notify_all();
    return font;
  }
  std::vector<Preset> pins;
  {
    std::lock_guard lock(fontMutex_);
    pins = pinned_;
  }
  for (const Preset& p : pins) fluid_synth_pin_preset(synth_.get(), whole, p.bank, p.program);
  for (int chan = 0; chan < kChannels; ++chan) {
    int id = 0, bank = 0, program = 0;
    if (fluid_synth_get_program(synth_.get(), chan, &id, &bank, &program) != FLUID_OK) continue;
    if (id == font) fluid_synth_program_select(synth_.get(), chan, whole, bank, program);
  }
  for (const Preset& p : pins) fluid_synth_unpin_preset(synth_.get(), font, p.bank, p.program);
  {
    std::lock_guard lock(fontMutex_);
    plan_.reset();
    fontState_.store(FontState::Ready, std::memory_order_release);
  }
  fontLoaded_.notify_all();
  return whole;
}

bool FluidMusicOutput::WaitUntilReady(std::chrono::milliseconds timeout) {
  std::unique_lock lock(fontMutex_);
  fontWanted_ = true;
  pinWanted_.notify_all();
  fontLoaded_.wait_for(lock, timeout, [this] { return fontState_.load() != FontState::Loading; });
  return fontState_.load() == FontState::Ready;
}

uint64_t FluidMusicOutput::SamplesLeftOut() {
  std::lock_guard lock(fontMutex_);
  return plan_ ? plan_->CutBytes() : 0;
}

bool FluidMusicOutput::Available() { return available_ && fontState_.load() != FontState::Failed; }

bool FluidMusicOutput::Load(int32_t index, const std::string& path, std::string* why) {
  if (!Available() || index < 0 || index >= kTrackCount) {
    if (why) *why = "no music output";
    return false;
  }
  SmfSong song;
  std::string error;
  if (!LoadSmfFile(path, song, error)) {
    if (why) *why = error;
    return false;
  }
  Track track;
  track.events.reserve(song.events.size());
  const auto toFrames = [this](uint64_t us) {
    return us * static_cast<uint64_t>(rate_) / 1000000u;
  };
  for (const SmfEvent& e : song.events) {
    track.events.push_back({toFrames(e.timeUs), e.status, e.data1, e.data2});
  }
  track.lengthFrames = toFrames(song.lengthUs);
  {
    std::lock_guard lock(fontMutex_);
    for (const Preset& p : PresetsOf(song)) pinQueue_.push_back(p);
    for (const SoundFontPlan::Note& n : SoundFontPlan::NotesOf(song)) {
      if (std::find(notes_.begin(), notes_.end(), n) == notes_.end()) notes_.push_back(n);
    }
    ++tracksLoaded_;
    lastLoad_ = std::chrono::steady_clock::now();
    // Read already without samples these notes want: the font is read again, whole, and the
    // music waits for it as for the first reading (a track started meanwhile begins after it).
    if (plan_ && !plan_->Keeps(notes_)) {
      reloadWanted_ = true;
      fontState_.store(FontState::Loading, std::memory_order_release);
    }
    // A track that plays a channel on the program it starts with: that channel gets it now.
    const uint16_t first = ChannelsOnFirstProgram(song);
    keepFirstProgram_ |= first;
    for (int chan = 0; chan < kChannels; ++chan) {
      const auto bit = static_cast<uint16_t>(1u << chan);
      if ((first & unsetPrograms_ & bit) == 0) continue;
      fluid_synth_program_change(synth_.get(), chan, 0);
      unsetPrograms_ &= static_cast<uint16_t>(~bit);
    }
  }
  pinWanted_.notify_all();
  std::lock_guard lock(tracksMutex_);
  // Replacing the track that is playing would leave the sequencer inside freed memory.
  if (current_ == &tracks_[static_cast<size_t>(index)]) current_ = nullptr;
  tracks_[static_cast<size_t>(index)] = std::move(track);
  loaded_[static_cast<size_t>(index)] = true;
  return true;
}

void FluidMusicOutput::Start(int32_t index, bool repeat) {
  if (!Available()) return;
  if (index < 0 || index >= kTrackCount || !loaded_[static_cast<size_t>(index)]) {
    Stop();
    return;
  }
  {
    std::lock_guard lock(fontMutex_);
    fontWanted_ = true;
  }
  pinWanted_.notify_all();
  std::lock_guard lock(commandMutex_);
  pending_ = {Command::Kind::Start, index, repeat, ++serial_};
  startedSerial_ = serial_;
  requested_ = true;
}

void FluidMusicOutput::Stop() {
  if (!Available()) return;
  std::lock_guard lock(commandMutex_);
  pending_ = {Command::Kind::Stop, -1, false, serial_};
  requested_ = false;
}

bool FluidMusicOutput::Playing() {
  return Available() && requested_.load() && endedSerial_.load() != startedSerial_.load();
}

void FluidMusicOutput::SetVolume(int32_t percent) { volume_ = std::clamp(percent, 0, 100); }
void FluidMusicOutput::SetLevel(int32_t level) {
  levelGain_ = static_cast<float>(LevelGain(level));
}

double FluidMusicOutput::TrackSeconds(int32_t index) {
  if (index < 0 || index >= kTrackCount) return 0.0;
  std::lock_guard lock(tracksMutex_);
  return static_cast<double>(tracks_[static_cast<size_t>(index)].lengthFrames) / rate_;
}

// --- audio thread ---

void FluidMusicOutput::Render(int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  if (!available_ || fontState_.load(std::memory_order_acquire) != FontState::Ready) {
    std::fill(out, out + 2 * static_cast<size_t>(frames), int16_t{0});
    return;
  }
  std::lock_guard lock(tracksMutex_);
  TakeCommand();
  for (int32_t done = 0; done < frames;) {
    DispatchDue();
    const int32_t n = FramesUntilNextBoundary(std::min(frames - done, kBlock));
    fluid_synth_write_float(synth_.get(), n, left_.data(), 0, 1, right_.data(), 0, 1);
    Mix(out + 2 * done, n);
    Advance(n);
    done += n;
  }
}

void FluidMusicOutput::TakeCommand() {
  Command c;
  {
    std::lock_guard lock(commandMutex_);
    c = pending_;
    pending_ = {};
  }
  if (c.kind == Command::Kind::None) return;
  ResetSynth();
  current_ = nullptr;
  if (c.kind == Command::Kind::Start) {
    current_ = &tracks_[static_cast<size_t>(c.index)];
    sounded_ = true;
    // A loop shorter than a block would spin the audio thread: such a track plays once.
    repeat_ = c.repeat && current_->lengthFrames >= static_cast<uint64_t>(kBlock);
    currentSerial_ = c.serial;
    position_ = 0;
    next_ = 0;
    tailLeft_ = -1;
    if (current_->lengthFrames == 0) FinishTrack();  // nothing to play: done at once
  }
}

// Silences every voice and puts the controllers back, so a stop is heard at once and a new start
// begins from a clean synthesizer (the track sends its own programs and mixer values).
void FluidMusicOutput::ResetSynth() {
  fluid_synth_all_sounds_off(synth_.get(), -1);
  for (int chan = 0; chan < kChannels; ++chan) fluid_synth_cc(synth_.get(), chan, 121, 0);
  if (sounded_) FlushEffects();
  sounded_ = false;
}

// The reverb and chorus keep ringing after the voices are gone, and FluidSynth offers no way to
// clear them: running them on silence for half a second (about 2 ms of work) lets them die away.
void FluidMusicOutput::FlushEffects() {
  for (int32_t left = rate_ / 2; left > 0; left -= kBlock) {
    fluid_synth_write_float(synth_.get(), std::min(left, kBlock), left_.data(), 0, 1, right_.data(),
                            0, 1);
  }
}

void FluidMusicOutput::DispatchDue() {
  if (current_ == nullptr || tailLeft_ >= 0) return;
  const std::vector<TrackEvent>& events = current_->events;
  while (next_ < events.size() && events[next_].frame <= position_) Send(events[next_++]);
}

void FluidMusicOutput::Send(const TrackEvent& e) {
  const int chan = e.status & 0x0F;
  fluid_synth_t* s = synth_.get();
  switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, chan, e.data1); break;
    case 0x90:
      if (channelMask_.load(std::memory_order_relaxed) & (1u << chan))
        fluid_synth_noteon(s, chan, e.data1, e.data2);
      break;
    case 0xA0: fluid_synth_key_pressure(s, chan, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(s, chan, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(s, chan, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(s, chan, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(s, chan, e.data1 | (e.data2 << 7)); break;
    default: break;
  }
}

// Rendering stops at the next event and at the loop point, so both fall on their exact frame.
int32_t FluidMusicOutput::FramesUntilNextBoundary(int32_t limit) const {
  if (current_ == nullptr) return limit;
  if (tailLeft_ >= 0)
    return static_cast<int32_t>(std::min<int64_t>(limit, std::max<int64_t>(tailLeft_, 1)));
  uint64_t until = current_->lengthFrames - position_;
  if (next_ < current_->events.size())
    until = std::min(until, current_->events[next_].frame - position_);
  return static_cast<int32_t>(std::clamp<uint64_t>(until, 1, static_cast<uint64_t>(limit)));
}

void FluidMusicOutput::Advance(int32_t frames) {
  if (current_ == nullptr) return;
  if (tailLeft_ >= 0) {
    tailLeft_ -= frames;
    if (tailLeft_ <= 0) {
      endedSerial_ = currentSerial_;
      current_ = nullptr;
    }
    return;
  }
  position_ += static_cast<uint64_t>(frames);
  if (position_ < current_->lengthFrames) return;
  DispatchDue();  // the note-offs that sit exactly on the end
  if (!repeat_) {
    FinishTrack();
    return;
  }
  // Round again: release anything still held and put the controllers back to their defaults;
  // the track's first events then set its programs and mixer values as on the first pass.
  for (int chan = 0; chan < kChannels; ++chan) {
    fluid_synth_cc(synth_.get(), chan, 123, 0);
    fluid_synth_cc(synth_.get(), chan, 121, 0);
  }
  position_ = 0;
  next_ = 0;
}

void FluidMusicOutput::FinishTrack() {
  for (int chan = 0; chan < kChannels; ++chan) fluid_synth_cc(synth_.get(), chan, 123, 0);
  tailLeft_ = static_cast<int64_t>(kReleaseSeconds * rate_);
}

// The volume (the fade) follows a squared curve, closer to how loud it sounds than a straight
// line; the player's level its own curve, the effects' too. The factor is ramped across the
// block so that a fade has no steps; at volume 100 and level 10 it is 1.
void FluidMusicOutput::Mix(int16_t* out, int32_t frames) {
  const float v = static_cast<float>(volume_.load(std::memory_order_relaxed)) / 100.0f;
  const float target = v * v * levelGain_.load(std::memory_order_relaxed);
  const float step = (target - gain_) / static_cast<float>(frames);
  for (int32_t i = 0; i < frames; ++i) {
    gain_ += step;
    out[2 * i] = ToPcm(left_[static_cast<size_t>(i)] * gain_);
    out[2 * i + 1] = ToPcm(right_[static_cast<size_t>(i)] * gain_);
  }
  gain_ = target;
}

}  // namespace xelto
