/*
 * Plays a tracker-style module held in memory as unsigned 8-bit mono samples, with 128 as silence.
 * StartPlayback checks the header, directory, blocks and orders before it marks the context as
 * playing; the event bytes are instead bounded as they are read. RenderPlayback then cuts the
 * output into blocks that never cross a tick: StartTick reads rows and updates the voices, and
 * MixBlock sums the voices and clips them. All state lives in the caller's PlaybackContext, which
 * keeps pointers into the module bytes, so those bytes must stay in place while it plays.
 */
#include "env/module_player.h"

#include <algorithm>
#include <cstring>

namespace env {

namespace mf = module_format;

namespace {

constexpr int kMaxPitch = mf::kNoteCount * mf::kPitchSteps - 1;
constexpr int kOctave = 12 * mf::kPitchSteps;  // pitch units per octave
// Order entries in the module's own offsets (which are below 64 KiB).
constexpr uint32_t kOrderEntrySize = mf::kOrderEntrySize;
constexpr uint32_t kMaxStep = 64u << 16;  // at most 64 sample bytes per output sample
constexpr int kOutputShift = 10;          // mix units per output step
// With envelope 1024, factor 255 and gain 16 this gives 1024 * 255 * 16 >> 14 = 255; at gain 255
// it gives 4064, the largest multiplier.
constexpr int kGainShift = 14;            // envelope * factor * gain >> 14 = multiplier

// exp(x) by its series; only used at compile time for the tables below.
constexpr double Exp(double x) {
  // Each pass turns x^(n-1)/(n-1)! into x^n/n!. The table needs x below ln 2 only, where the terms
  // vanish long before the fortieth.
  double term = 1, sum = 1;
  for (int n = 1; n < 40; ++n) {
    term *= x / n;
    sum += term;
  }
  return sum;
}

constexpr double Sin(double x) {
  double term = x, sum = x;
  for (int n = 1; n < 20; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// 2^(k/192) in 16.16 fixed point: the frequency ratio of k sixteenths of a semitone.
constexpr std::array<uint32_t, kOctave> kOctaveRatio = [] {
  std::array<uint32_t, kOctave> table{};
  constexpr double kLn2 = 0.69314718055994530942;
  for (size_t k = 0; k < kOctave; ++k) {
    // Half is added because the cast truncates: k = 96, half an octave, gives 92682, which is
    // 65536 times the square root of 2.
    table[k] = static_cast<uint32_t>(Exp(kLn2 * static_cast<double>(k) / kOctave) * 65536.0 + 0.5);
  }
  return table;
}();

// One vibrato cycle of 256 phases, -127..127.
constexpr std::array<int8_t, 256> kVibratoWave = [] {
  std::array<int8_t, 256> table{};
  constexpr double kPi = 3.14159265358979323846;
  for (size_t k = 0; k < 256; ++k) {
    // Phases from 128 up are folded to negative angles, which keeps the argument within -pi..pi,
    // where the series in Sin converges quickly.
    const int phase = k < 128 ? static_cast<int>(k) : static_cast<int>(k) - 256;  // -128..127
    const double v = Sin(2 * kPi * phase / 256.0) * 127.0;
    // The cast truncates toward zero, so the half is added away from zero to keep both halves of
    // the wave symmetrical.
    table[k] = static_cast<int8_t>(v < 0 ? v - 0.5 : v + 0.5);
  }
  return table;
}();

// Offsets past the module read as 0, so a bad offset in the data cannot lead outside it. This
// relies on moduleLength never exceeding the bytes supplied.
uint8_t Byte(const PlaybackContext& c, uint32_t offset) {
  return offset < c.moduleLength ? c.module[offset] : 0;
}

uint16_t Word(const PlaybackContext& c, uint32_t offset) {
  return static_cast<uint16_t>(Byte(c, offset) | (Byte(c, offset + 1) << 8));
}

uint32_t InstrumentRecord(uint8_t instrument) {
  return static_cast<uint32_t>(mf::kInstruments + instrument * mf::kInstrumentSize);
}

// Byte offset of sample or pattern `index` (samples first) from the directory.
uint32_t BlockOffset(const PlaybackContext& c, uint32_t index) {
  // Directory entries count 16-byte paragraphs: an entry of 0012h means byte 120h. The largest
  // result is just under 1 MiB, so callers can add header and data sizes in 32 bits without
  // wrapping.
  return uint32_t{Word(c, static_cast<uint32_t>(mf::kDirectory + index * 2))} * mf::kParagraph;
}

struct SampleInfo {
  uint32_t dataOffset, length, loopStart, loopLength;
  uint16_t rateC4;
};

// On false, info may be partly filled and must not be used. CheckModule runs this over every
// sample, and TriggerNote runs it again, where it also turns down kNoSample because 255 is above
// any accepted sample count.
bool ReadSample(const PlaybackContext& c, uint8_t sample, SampleInfo& info) {
  if (sample >= c.sampleCount) return false;
  const uint32_t at = BlockOffset(c, sample);
  if (at + mf::kSampleHeaderSize > c.moduleLength) return false;
  info.length = Word(c, at + mf::kSampleLength);
  info.loopStart = Word(c, at + mf::kSampleLoopStart);
  info.loopLength = Word(c, at + mf::kSampleLoopLength);
  info.rateC4 = Word(c, at + mf::kSampleRateC4);
  info.dataOffset = at + mf::kSampleHeaderSize;
  if (info.length == 0 || info.rateC4 == 0) return false;
  if (info.dataOffset + info.length > c.moduleLength) return false;
  // MixVoice reads up to the loop's end without looking at the sample length, so the loop has to
  // lie wholly inside the data.
  if (info.loopLength != 0 && info.loopStart + info.loopLength > info.length) return false;
  return true;
}

struct PatternInfo {
  uint32_t start;
  uint16_t size;
  uint8_t rows;
};

// Accepts a pattern with no event bytes but not one with no rows. A start returned with true is
// never 0, as the block header comes before it; that leaves patternStart 0 free to mark a resting
// channel.
bool ReadPattern(const PlaybackContext& c, uint8_t pattern, PatternInfo& info) {
  if (pattern >= c.patternCount) return false;
  const uint32_t at = BlockOffset(c, uint32_t{c.sampleCount} + pattern);
  if (at + mf::kPatternHeaderSize > c.moduleLength) return false;
  info.rows = Byte(c, at + mf::kPatternRows);
  info.size = Word(c, at + mf::kPatternSize);
  info.start = at + mf::kPatternHeaderSize;
  return info.rows != 0 && info.start + info.size <= c.moduleLength;
}

// The counts are checked first because the order table's size and the loops below depend on them.
uint16_t CheckModule(const PlaybackContext& c) {
  if (c.channelCount < 1 || c.channelCount > mf::kMaxChannels) return kPlaybackBadModule;
  if (c.sampleCount < 1 || c.sampleCount > mf::kMaxSamples) return kPlaybackBadModule;
  if (c.patternCount < 1 || c.patternCount > mf::kMaxPatterns) return kPlaybackBadModule;
  if (c.orderCount < 1 || c.orderCount > mf::kMaxOrders) return kPlaybackBadModule;
  // StartTick jumps to restartOrder after the last order without a further test, so it must name
  // an existing order.
  if (c.restartOrder >= c.orderCount || c.rowsPerOrder == 0 || c.speed == 0) {
    return kPlaybackBadModule;
  }
  if (c.tickRate < mf::kMinTickRate || c.tickRate > mf::kMaxTickRate) return kPlaybackBadModule;
  const uint32_t ordersEnd =
      c.ordersStart + uint32_t{c.orderCount} * c.channelCount * kOrderEntrySize;
  if (ordersEnd > c.moduleLength) return kPlaybackBadModule;
  SampleInfo sample;
  for (uint8_t s = 0; s < c.sampleCount; ++s) {
    if (!ReadSample(c, s, sample)) return kPlaybackBadModule;
  }
  PatternInfo pattern;
  for (uint8_t p = 0; p < c.patternCount; ++p) {
    if (!ReadPattern(c, p, pattern)) return kPlaybackBadModule;
  }
  for (uint32_t i = 0; i < uint32_t{c.orderCount} * c.channelCount; ++i) {
    // Only the pattern byte needs a check; any transpose is acceptable, since TriggerNote clamps
    // the resulting note.
    const uint8_t p = Byte(c, c.ordersStart + i * kOrderEntrySize);
    if (p != mf::kNoPattern && p >= c.patternCount) return kPlaybackBadModule;
  }
  // All eight records are checked, used or not, because an event can name any of them.
  for (uint8_t i = 0; i < mf::kMaxInstruments; ++i) {
    const uint8_t s = Byte(c, InstrumentRecord(i) + mf::kInstSample);
    if (s != mf::kNoSample && s >= c.sampleCount) return kPlaybackBadModule;
  }
  return kPlaybackStarted;
}

// A new pattern (or the same one again) starts: the stream's own settings go back to their
// start values; the sounding note and the instrument carry on.
void RestartStream(PlaybackChannel& ch) {
  ch.readPosition = 0;
  ch.patternRow = 0;
  ch.waitRows = 0;
  // A gap of 1 means the next row is read directly: the events store gap - 1 in waitRows.
  ch.gap = 1;
  ch.arpeggioUp1 = ch.arpeggioUp2 = 0;
  ch.slide = 0;
  ch.glide = 0;
}

// Runs at row 0 of an order, before ReadRow. With 4 channels, the entry for order 3, channel 2
// lies 3 * 4 * 2 + 2 * 2 = 28 bytes after ordersStart.
void LoadOrder(PlaybackContext& c) {
  const uint32_t entry = c.ordersStart + uint32_t{c.order} * c.channelCount * kOrderEntrySize;
  for (uint8_t i = 0; i < c.channelCount; ++i) {
    PlaybackChannel& ch = c.channels[i];
    const uint8_t pattern = Byte(c, entry + i * kOrderEntrySize);
    ch.transpose = static_cast<int8_t>(Byte(c, entry + i * kOrderEntrySize + 1));
    PatternInfo info;
    if (pattern != mf::kNoPattern && ReadPattern(c, pattern, info)) {
      ch.patternStart = info.start;
      ch.patternSize = info.size;
      ch.patternRows = info.rows;
    } else {
      // A start of 0 makes ReadRow and AdvancePatternRow skip the channel. A note already sounding
      // is not cut; UpdateVoice carries it on.
      ch.patternStart = 0;
      ch.patternSize = 0;
      ch.patternRows = 1;
    }
    RestartStream(ch);
  }
}

void SilenceVoice(PlaybackChannel& ch) {
  // A null data pointer is the mark of a silent voice: UpdateVoice and MixBlock pass it over, and
  // TriggerNote then starts a fresh note even when glide is set.
  ch.data = nullptr;
  ch.envelope = 0;
}

// Starts `note` on instrument `instrument` at `volume` (0..64), or bends the sounding note over to
// it when the channel glides.
void TriggerNote(PlaybackContext& c, PlaybackChannel& ch, uint8_t instrument, int note,
                 uint8_t volume) {
  const uint32_t record = InstrumentRecord(instrument);
  // Transposing can push a note out of range: 95 + 12 = 107 is played as 95.
  note = std::clamp(note, 0, mf::kNoteCount - 1);
  const int pitch =
      std::clamp(note * mf::kPitchSteps + static_cast<int8_t>(Byte(c, record + mf::kInstFinetune)),
                 0, kMaxPitch);
  // A glide changes only the target pitch. Sample, envelope and vibrato stay those of the sounding
  // note, so a new instrument or volume is not heard until a note is struck afresh.
  if (ch.glide != 0 && ch.data != nullptr) {
    ch.targetPitch = static_cast<int16_t>(pitch);  // legato: the sounding note bends over
    return;
  }
  SampleInfo sample;
  if (!ReadSample(c, Byte(c, record + mf::kInstSample), sample)) {
    SilenceVoice(ch);
    return;
  }
  ch.data = reinterpret_cast<const int8_t*>(c.module + sample.dataOffset);
  // Positions are fixed point with 16 fraction bits; the bits above them are the byte index into
  // the sample. Play begins at byte 0 even when the loop starts later.
  ch.position = 0;
  ch.loopStart = uint64_t{sample.loopStart} << 16;
  ch.loopLength = uint64_t{sample.loopLength} << 16;
  // For a looped sample the end is the loop's end, so bytes behind it are not played: a loop at
  // 100 of length 50 ends at 150 even in a 400-byte sample.
  ch.end = uint64_t{sample.loopLength ? sample.loopStart + sample.loopLength : sample.length} << 16;
  ch.rateC4 = sample.rateC4;
  ch.envelopeTop = static_cast<uint16_t>(std::min<int>(volume, 64) * 16);
  // The floor is capped at the top so that decay can only lower the envelope: volume 20 with
  // sustain 40 gives 320 for both, and the level holds.
  ch.envelopeFloor = static_cast<uint16_t>(
      std::min<int>(std::min<int>(Byte(c, record + mf::kInstSustain), 64) * 16, ch.envelopeTop));
  ch.attack = Byte(c, record + mf::kInstAttack);
  ch.decay = Byte(c, record + mf::kInstDecay);
  ch.attacking = ch.attack != 0;
  // An attack starts from 0, but UpdateVoice adds the first step within the same tick, before
  // anything is mixed.
  ch.envelope = ch.attacking ? 0 : ch.envelopeTop;
  ch.pitch = ch.targetPitch = static_cast<int16_t>(pitch);
  ch.sweepOffset = 0;
  ch.sweep = static_cast<int8_t>(Byte(c, record + mf::kInstSweep));
  ch.vibratoDepth = Byte(c, record + mf::kInstVibDepth);
  ch.vibratoSpeed = Byte(c, record + mf::kInstVibSpeed);
  ch.vibratoDelay = Byte(c, record + mf::kInstVibDelay);
  ch.vibratoPhase = 0;
  ch.noteTicks = 0;
}

void SelectInstrument(PlaybackContext& c, PlaybackChannel& ch, uint8_t instrument) {
  ch.instrument = instrument;
  // This replaces the volume of an earlier volume command, so a command meant for the following
  // notes has to come after the instrument event.
  ch.noteVolume = std::min<uint8_t>(Byte(c, InstrumentRecord(instrument) + mf::kInstVolume), 64);
}

void ApplyEffect(PlaybackContext& c, PlaybackChannel& ch, uint8_t op, uint8_t value) {
  switch (op) {
    case mf::kOpArpeggio:
      ch.arpeggioUp1 = value >> 4;
      ch.arpeggioUp2 = value & 0x0F;
      break;
    case mf::kOpSlide:
      ch.slide = static_cast<int8_t>(value);
      break;
    case mf::kOpVolume:
      ch.noteVolume = std::min<uint8_t>(value, 64);
      break;
    case mf::kOpSpeed:
      // The speed is shared by all channels. StartTick compares against it after the rows are
      // read, so the change already sets the length of the current row.
      if (value != 0) c.speed = value;
      break;
    case mf::kOpGlide:
      ch.glide = value;
      break;
    case mf::kOpGap:
      // The lower bound matters because gap - 1 is stored in a byte: a gap of 0 would become a
      // wait of 255 rows.
      ch.gap = static_cast<uint8_t>(std::clamp<int>(value, 1, 64));
      break;
    default:
      break;  // reserved
  }
}

// Reads the events of the channel's current row, up to the first one that takes time.
void ReadRow(PlaybackContext& c, PlaybackChannel& ch) {
  if (ch.patternStart == 0) return;
  if (ch.waitRows > 0) {
    --ch.waitRows;
    return;
  }
  bool accent = false;  // a volume command on this row also sets the volume of a hit
  // When the events run out, the channel stays idle on its remaining rows until RestartStream
  // rewinds it.
  while (ch.readPosition < ch.patternSize) {
    const uint8_t op = Byte(c, ch.patternStart + ch.readPosition++);
    if (op <= mf::kOpNoteLast) {
      TriggerNote(c, ch, ch.instrument, op + ch.transpose, ch.noteVolume);
      ch.waitRows = static_cast<uint8_t>(ch.gap - 1);
      return;
    }
    if (op >= mf::kOpHit && op < mf::kOpHit + mf::kMaxInstruments) {
      // A hit strikes its instrument at the instrument's own note, never gliding, and leaves
      // the channel's instrument as it was.
      const uint8_t instrument = static_cast<uint8_t>(op - mf::kOpHit);
      const uint32_t record = InstrumentRecord(instrument);
      const uint8_t volume =
          accent ? ch.noteVolume : std::min<uint8_t>(Byte(c, record + mf::kInstVolume), 64);
      const uint8_t glide = ch.glide;
      // TriggerNote bends a sounding note whenever glide is set, so glide is taken off for this
      // call and put back for the notes that follow.
      ch.glide = 0;
      TriggerNote(c, ch, instrument, Byte(c, record + mf::kInstNote), volume);
      ch.glide = glide;
      ch.waitRows = static_cast<uint8_t>(ch.gap - 1);
      return;
    }
    if (op >= mf::kOpRest && op < mf::kOpInstrument) {
      // 83h stores 3: the next three rows are skipped and the fourth reads the next event. 80h
      // stores 0, which means the very next row.
      ch.waitRows = static_cast<uint8_t>(op - mf::kOpRest);
      return;
    }
    if (op >= mf::kOpInstrument && op < mf::kOpInstrument + mf::kMaxInstruments) {
      SelectInstrument(c, ch, static_cast<uint8_t>(op - mf::kOpInstrument));
      continue;
    }
    if (op == mf::kOpCut) {
      SilenceVoice(ch);
      ch.waitRows = static_cast<uint8_t>(ch.gap - 1);
      return;
    }
    // Reserved commands in this range still consume their parameter, so it is not taken for a
    // note. Bytes that match no test at all fall through, and reading goes on within the same row.
    if (op > mf::kOpCut && op <= mf::kOpLastWithParameter) {
      // A command cut off by the pattern's end is dropped, rather than taking its parameter from
      // whatever follows the pattern.
      if (ch.readPosition >= ch.patternSize) return;
      ApplyEffect(c, ch, op, Byte(c, ch.patternStart + ch.readPosition++));
      accent = accent || op == mf::kOpVolume;
    }
  }
}

void AdvancePatternRow(PlaybackChannel& ch) {
  if (ch.patternStart == 0) return;
  // A 16-row pattern in a 64-row order plays four times. The restart also clears waitRows, so a
  // rest cannot reach past the end of its pattern.
  if (++ch.patternRow >= ch.patternRows) RestartStream(ch);
}

// A note's first tick sounds at its own pitch and full volume (or the first step of its attack);
// decay, glide, slide and sweep act from the second tick on.
void UpdateVoice(const PlaybackContext& c, PlaybackChannel& ch) {
  if (ch.data == nullptr) return;
  // noteTicks is raised at the end of this function, so it is still 0 during a note's first tick.
  const bool started = ch.noteTicks > 0;
  if (ch.attacking) {
    // With attack 100 and top 1024 the envelope reaches 1000 on the tenth tick and is held to 1024
    // on the eleventh; decay can begin on the tick after that.
    ch.envelope = static_cast<uint16_t>(std::min<int>(ch.envelope + ch.attack, ch.envelopeTop));
    ch.attacking = ch.envelope < ch.envelopeTop;
  } else if (started && ch.decay != 0 && ch.envelope > ch.envelopeFloor) {
    ch.envelope = static_cast<uint16_t>(std::max<int>(ch.envelope - ch.decay, ch.envelopeFloor));
  }
  if (ch.envelope == 0 && !ch.attacking) {
    SilenceVoice(ch);  // died away
    return;
  }
  if (started) {
    // Moving from 768 to 800 at glide 12 gives 780, 792, 800. If glide has gone back to 0 on the
    // way, the pitch stays where it is.
    if (ch.pitch < ch.targetPitch) {
      ch.pitch = static_cast<int16_t>(std::min<int>(ch.pitch + ch.glide, ch.targetPitch));
    } else if (ch.pitch > ch.targetPitch) {
      ch.pitch = static_cast<int16_t>(std::max<int>(ch.pitch - ch.glide, ch.targetPitch));
    }
    if (ch.slide != 0) {
      ch.pitch = static_cast<int16_t>(std::clamp(ch.pitch + ch.slide, 0, kMaxPitch));
      // The target moves along with the slide; otherwise the glide step above would pull the pitch
      // back on the next tick.
      ch.targetPitch = ch.pitch;
    }
    // The sweep is summed apart from pitch, so the comparison with targetPitch is not disturbed by
    // it. The clamp also keeps the sum within 16 bits.
    ch.sweepOffset =
        static_cast<int16_t>(std::clamp(ch.sweepOffset + ch.sweep, -kMaxPitch, kMaxPitch));
  }
  int pitch = ch.pitch + ch.sweepOffset;
  if (ch.arpeggioUp1 != 0 || ch.arpeggioUp2 != 0) {
    // Ticks 0, 3, 6 play the note itself, 1, 4, 7 the first interval and 2, 5, 8 the second.
    const int phase = ch.noteTicks % 3;
    if (phase == 1) pitch += ch.arpeggioUp1 * mf::kPitchSteps;
    if (phase == 2) pitch += ch.arpeggioUp2 * mf::kPitchSteps;
  }
  if (ch.vibratoDepth != 0 && ch.noteTicks >= ch.vibratoDelay) {
    // At the wave's peak of 127 the full depth is added: depth 8 raises the pitch by half a
    // semitone.
    pitch += ch.vibratoDepth * kVibratoWave[ch.vibratoPhase] / 127;
    ch.vibratoPhase = static_cast<uint8_t>(ch.vibratoPhase + ch.vibratoSpeed);
  }
  // Sweep, arpeggio and vibrato may have taken the sum out of range; PitchStep clamps it.
  ch.step = PitchStep(ch.rateC4, pitch, c.rate);
  // Stops at the maximum instead of wrapping, since a count of 0 would make an old note look newly
  // struck.
  if (ch.noteTicks < UINT16_MAX) ++ch.noteTicks;
}

void StartTick(PlaybackContext& c) {
  if (c.tick == 0) {
    if (c.row == 0) LoadOrder(c);
    // Rows are read before the voices are updated, so a new note gets its step and envelope before
    // it is mixed. Channels go in order, so the last speed command on a row wins.
    for (uint8_t i = 0; i < c.channelCount; ++i) ReadRow(c, c.channels[i]);
  }
  for (uint8_t i = 0; i < c.channelCount; ++i) UpdateVoice(c, c.channels[i]);

  c.tickSamplesLeft = c.tickLength;
  ++c.ticksPlayed;

  // The counters move on as soon as the tick is set up, so tick, row and order already name the
  // next tick while this one is sounding.
  if (++c.tick >= c.speed) {
    c.tick = 0;
    for (uint8_t i = 0; i < c.channelCount; ++i) AdvancePatternRow(c.channels[i]);
    if (++c.row >= c.rowsPerOrder) {
      c.row = 0;
      c.order = c.order + 1 >= c.orderCount ? c.restartOrder : static_cast<uint8_t>(c.order + 1);
    }
  }
}

// Moves a voice on by `count` output samples without sounding it, so that it stays in time
// while its multiplier is zero.
void SkipVoice(PlaybackChannel& ch, size_t count) {
  ch.position += uint64_t{ch.step} * count;
  if (ch.position < ch.end) return;
  if (ch.loopLength == 0) {
    SilenceVoice(ch);
    return;
  }
  // With a loop at 100 of length 50, position 265 becomes 100 + 165 % 50 = 115.
  ch.position = ch.loopStart + (ch.position - ch.loopStart) % ch.loopLength;
}

// The inner loop: runs between loop ends need no test per sample, and are unrolled by four. The
// first voice of a block stores, the others add, so the block needs no clearing pass.
template <bool kFirst>
void MixRun(const int8_t* data, uint64_t& position, uint32_t step, int32_t multiplier, int32_t* out,
            size_t run) {
  uint64_t p = position;
  auto put = [&](int32_t* at) {
    // Takes the byte at the whole part of the position, without interpolating. The caller must
    // choose the run so that no read reaches the voice's end.
    const int32_t value = data[p >> 16] * multiplier;
    if constexpr (kFirst) {
      *at = value;
    } else {
      *at += value;
    }
    p += step;
  };
  int32_t* const end = out + run;
  // A run of 10 does two groups of four here and leaves two samples to the loop below.
  for (int32_t* const last = end - (run & 3); out < last; out += 4) {
    put(out);
    put(out + 1);
    put(out + 2);
    put(out + 3);
  }
  for (; out < end; ++out) put(out);
  position = p;
}

template <bool kFirst>
void MixVoice(PlaybackChannel& ch, int32_t multiplier, int32_t* mix, size_t count) {
  const uint32_t step = ch.step;
  const uint64_t end = ch.end;
  size_t done = 0;
  while (done < count) {
    if (ch.position >= end) {
      if (ch.loopLength == 0) {
        SilenceVoice(ch);
        // The first voice has to fill the whole block even when it ends early, because later
        // voices add to what is there.
        if (kFirst) std::fill(mix + done, mix + count, 0);
        return;
      }
      // One subtraction is enough unless the step overshoots by more than a whole loop; the
      // remainder handles that case.
      ch.position -= ch.loopLength;
      if (ch.position >= end) {
        ch.position = ch.loopStart + (ch.position - ch.loopStart) % ch.loopLength;
      }
    }
    // Rounds up the number of steps left before the end: 2.5 bytes at a step of 1 allow three
    // reads, at 0, 1 and 2. The division relies on step being at least 1, which PitchStep ensures.
    const size_t run = static_cast<size_t>(
        std::min<uint64_t>(count - done, (end - ch.position + step - 1) / step));
    MixRun<kFirst>(ch.data, ch.position, step, multiplier, mix + done, run);
    done += run;
  }
}

// Mix units to output samples: 128 + mix / 1024, clipped. Eight channels at the highest levels
// stay within +-4096 output steps, the table's reach.
constexpr int kClipReach = 4096;
constexpr std::array<uint8_t, 2 * kClipReach> kClip = [] {
  std::array<uint8_t, 2 * kClipReach> table{};
  for (size_t i = 0; i < 2 * kClipReach; ++i) {
    table[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(i) - kClipReach + 128, 0, 255));
  }
  return table;
}();
// Checks the worst case at compile time: 128 * 4064 * 8 >> 10 = 4064, inside the table, so
// MixBlock can index it without a range test.
static_assert(128 * 4064 * static_cast<int>(mf::kMaxChannels) >> kOutputShift < kClipReach);

void MixBlock(PlaybackContext& c, uint8_t* out, size_t count) {
  // An amplification below 16 counts as 16, which is a factor of one.
  const int32_t gain = int32_t{c.VolumeFactor} * std::max<int32_t>(c.Amplification, 16);
  bool any = false;
  for (uint8_t i = 0; i < c.channelCount; ++i) {
    PlaybackChannel& ch = c.channels[i];
    if (ch.data == nullptr) continue;
    const int32_t multiplier = (int32_t{ch.envelope} * gain) >> kGainShift;
    // A voice too quiet to hear still moves through its sample, and it must not count as the
    // block's first, since it writes nothing to the mix buffer.
    if (multiplier == 0) {
      SkipVoice(ch, count);
    } else if (!any) {
      MixVoice<true>(ch, multiplier, c.mix.data(), count);
      any = true;
    } else {
      MixVoice<false>(ch, multiplier, c.mix.data(), count);
    }
  }
  // With no voice stored, the mix buffer still holds an earlier block and must not be used.
  if (!any) {
    std::memset(out, 128, count);
    return;
  }
  // Points at the table's middle so that negative sums index backwards: -2048 >> 10 = -2 gives
  // 126.
  const uint8_t* clip = kClip.data() + kClipReach;
  const int32_t* mix = c.mix.data();
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    out[i] = clip[mix[i] >> kOutputShift];
    out[i + 1] = clip[mix[i + 1] >> kOutputShift];
    out[i + 2] = clip[mix[i + 2] >> kOutputShift];
    out[i + 3] = clip[mix[i + 3] >> kOutputShift];
  }
  for (; i < count; ++i) out[i] = clip[mix[i] >> kOutputShift];
}

}  // namespace

uint32_t PitchStep(uint16_t rateC4, int pitch, uint32_t rate) {
  pitch = std::clamp(pitch, 0, kMaxPitch) - mf::kMiddleC * mf::kPitchSteps;
  // The pitch is at least -768 here, so adding eight octaves makes it positive before the
  // truncating division: -1 gives octave -1 and fraction 191.
  const int octave = (pitch + 8 * kOctave) / kOctave - 8;  // floor division
  const int fraction = pitch - octave * kOctave;
  uint64_t hertz = uint64_t{rateC4} * kOctaveRatio[static_cast<size_t>(fraction)];  // 16.16
  hertz = octave >= 0 ? hertz << octave : hertz >> -octave;
  // A sample of 8000 Hz played one octave above middle C at an output rate of 16000 gives 65536,
  // one byte per output sample. The lower limit of 1 keeps a voice moving and MixVoice's divisor
  // above zero.
  return static_cast<uint32_t>(std::clamp<uint64_t>(hertz / rate, 1, kMaxStep));
}

uint16_t StartPlayback(PlaybackContext& context, std::span<const uint8_t> bytes, uint32_t rate) {
  context = PlaybackContext{};
  PlaybackContext& c = context;
  if (bytes.size() < mf::kMagic.size()) return kPlaybackBadModule;
  if (!std::equal(mf::kMagic.begin(), mf::kMagic.end(), bytes.begin())) return kPlaybackBadMagic;
  if (rate < 1000 || rate > 65535) return kPlaybackBadRate;
  if (bytes.size() < mf::kDirectory) return kPlaybackBadModule;
  c.module = bytes.data();
  // The length is set in two stages: Byte and Word need a limit to read the header, and only then
  // is the module's own length known. Bytes supplied beyond that length are ignored.
  c.moduleLength = mf::kDirectory;  // enough to read the header
  const uint32_t length = Word(c, mf::kLength);
  if (length < mf::kDirectory || length > bytes.size()) return kPlaybackBadModule;
  c.moduleLength = length;
  c.channelCount = Byte(c, mf::kChannels);
  c.sampleCount = Byte(c, mf::kSamples);
  c.patternCount = Byte(c, mf::kPatterns);
  c.orderCount = Byte(c, mf::kOrders);
  c.restartOrder = Byte(c, mf::kRestart);
  c.rowsPerOrder = Byte(c, mf::kRowsPerOrder);
  c.speed = Byte(c, mf::kSpeed);
  c.tickRate = Byte(c, mf::kTickRate);
  // The orders follow the directory directly: 5 samples and 20 patterns put them at 176 + 25 * 2 =
  // 226.
  c.ordersStart = static_cast<uint32_t>(mf::kDirectory + (c.sampleCount + c.patternCount) * 2u);
  if (const uint16_t check = CheckModule(c); check != kPlaybackStarted) {
    context = PlaybackContext{};
    return check;
  }
  c.rate = rate;
  // A tick is a whole number of samples (258 at 18050 Hz: 69.96 ticks a second), so the song
  // takes the same samples every time round and a loop repeats sample for sample.
  c.tickLength = (rate + c.tickRate / 2) / c.tickRate;
  c.VolumeFactor = static_cast<uint8_t>(Byte(c, mf::kVolume) * 4 - 1);
  c.Amplification = Byte(c, mf::kAmplification);
  for (PlaybackChannel& ch : c.channels) {
    ch.patternRows = 1;
    ch.gap = 1;
    // Every channel starts on instrument 0, so a note that comes before any instrument event has a
    // defined sound and volume.
    SelectInstrument(c, ch, 0);
  }
  c.playing = true;
  return kPlaybackStarted;
}

void RenderPlayback(PlaybackContext& context, uint8_t* out, size_t count) {
  if (!context.playing) {
    std::memset(out, 128, count);
    return;
  }
  while (count > 0) {
    if (context.tickSamplesLeft == 0) StartTick(context);
    // What remains of a tick is kept for the next call, so the caller may ask for any count
    // without shifting the song's timing.
    const size_t block = std::min({count, size_t{context.tickSamplesLeft}, context.mix.size()});
    MixBlock(context, out, block);
    out += block;
    count -= block;
    context.tickSamplesLeft -= static_cast<uint32_t>(block);
  }
}

void StopPlayback(PlaybackContext& context) {
  // From here on RenderPlayback writes silence without touching the module. StartPlayback wipes
  // the context, so playing again begins at the start of the song.
  context.playing = false;
  for (PlaybackChannel& ch : context.channels) SilenceVoice(ch);
}

}  // namespace env
