/*
 * Turns the state after a frame into lines of text, each a tag followed by values separated by
 * spaces. Frame and End are the entry points: they gather their lines in one string, which Flush
 * hands to the stream in a single write and empties for the next frame.
 */
#include "frontends/headless/Trace.h"

#include <charconv>

namespace xelto {

void TraceWriter::Call(const FrameCall& c) {
  switch (c.kind) {
    case FrameCall::Kind::Sound:
      line_ += "E snd";
      Num(c.value);
      break;
    case FrameCall::Kind::Play:
      // The track goes in as text, so this case places its own spaces; Num would add them.
      line_ += "E play ";
      line_ += c.track;
      line_ += c.repeat ? " 1" : " 0";
      break;
    case FrameCall::Kind::Stop:
      line_ += "E stop";
      Num(c.value);
      break;
  }
  line_ += '\n';
}

void TraceWriter::Num(int64_t v) {
  char buf[24];
  // The longest int64_t takes 20 characters with its sign, so 24 always suffice and the error code
  // can be ignored.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  line_ += ' ';
  line_.append(buf, end);
}

void TraceWriter::Flush() {
  std::fwrite(line_.data(), 1, line_.size(), out_);
  line_.clear();
}

void TraceWriter::Frame(int64_t frame, const WorldState& w, std::span<const FrameCall> calls) {
  if (!out_) return;
  line_ += 'F';
  for (int64_t v :
       {frame, int64_t{w.state}, int64_t{w.bannerFrames}, int64_t{w.score}, int64_t{w.hiScore},
        int64_t{w.shipsLeft}, int64_t{w.rank}, int64_t{w.eventIndex}, int64_t{w.stageClock},
        int64_t{w.stageFrame}, int64_t{w.scrollSpeed}, int64_t{w.objectCount},
        int64_t{w.spriteCount}, int64_t{w.seed}, int64_t{w.rearLayerCount}, int64_t{w.frontLayer.X},
        int64_t{w.rearLayer.X}, int64_t{w.pausedState}}) {
    Num(v);
  }
  line_ += '\n';
  for (const FrameCall& c : calls) Call(c);
  for (size_t slot = 0; slot < w.objects.size(); ++slot) {
    const GameObject& o = w.objects[slot];
    // Skipped slots leave gaps, hence the slot number on each line: with only 0 and 5 in use, "O
    // 0" is followed by "O 5".
    if (o.Used != 1) continue;
    line_ += 'O';
    Num(static_cast<int64_t>(slot));
    for (int32_t v : {o.Kind, o.Parent, o.Mode, o.Latch, o.Anim,    o.Cnt,   o.Cnt2, o.Cnt3,
                      o.Cnt4, o.Cnt5,   o.Cnt6, o.Cnt7,  o.FireCnt, o.Flash, o.X,    o.Y,
                      o.VX,   o.VY,     o.Dir,  o.Shape, o.Pri,     o.HP,    o.Spr}) {
      Num(v);
    }
    line_ += '\n';
  }
  for (size_t s = 0; s < w.sprites.size(); ++s) {
    const SpriteSlot& spr = w.sprites[s];
    if (spr.Level == 0) continue;
    line_ += 'S';
    for (int64_t v : {static_cast<int64_t>(s), int64_t{spr.Shape}, int64_t{spr.X}, int64_t{spr.Y},
                      int64_t{spr.Level}, int64_t{spr.Visible}}) {
      Num(v);
    }
    line_ += '\n';
  }
  Flush();
}

void TraceWriter::End(int64_t framesRun) {
  if (!out_) return;
  line_ += "END";
  Num(framesRun);
  line_ += '\n';
  Flush();
  // Flush only reaches stdio's buffer; this pushes the last lines out of it.
  std::fflush(out_);
}

}  // namespace xelto
