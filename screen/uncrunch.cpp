#include "screen/uncrunch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen {

namespace {

constexpr size_t kCellBytes = 2;
constexpr size_t kRowBytes = 160;

constexpr uint8_t ApplyColourCode(uint8_t attribute, uint8_t code) {
  return code <= crunch::kLastForeground
             ? static_cast<uint8_t>((attribute & 0xF0) | code)
             : static_cast<uint8_t>((attribute & 0x8F) | ((code - crunch::kBackground) << 4));
}

// Writes `count` equal cells from `dst`, none beyond the last one (what lies after a run keeps
// what it held). The caller has checked the room. The last store may overlap the one before,
// which is harmless as every cell is the same.
inline void FillCells(uint8_t* dst, size_t count, uint16_t cell) {
  const size_t bytes = count * kCellBytes;
#if defined(__SSE2__)
  if (count >= 8) {
    const __m128i eight = _mm_set1_epi16(static_cast<short>(cell));
    for (size_t i = 0; i + 16 < bytes; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), eight);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + bytes - 16), eight);
    return;
  }
#endif
  const uint64_t four = cell * 0x0001000100010001ULL;
  if (count >= 4) {
    for (size_t i = 0; i + 8 < bytes; i += 8) std::memcpy(dst + i, &four, 8);
    std::memcpy(dst + bytes - 8, &four, 8);
  } else if (count >= 2) {
    std::memcpy(dst, &four, 4);
    std::memcpy(dst + bytes - 4, &four, 4);
  } else if (count == 1) {
    std::memcpy(dst, &cell, 2);
  }
}

#if defined(__SSE2__)
inline __m128i Broadcast(uint8_t attribute) {
  const __m128i four = _mm_cvtsi32_si128(static_cast<int>(attribute * 0x01010101u));
  return _mm_unpacklo_epi32(four, four);
}

// Stores the `count` (1-7) cells for the characters at `chars`, whose first four cells are
// already in `cells`, with stores of exactly those cells: what follows them keeps what it held.
// Overlapping stores cover the odd counts; the later cells are interleaved again from the source.
inline void StoreCells(uint8_t* dst, const uint8_t* chars, __m128i cells, size_t count,
                       __m128i attributes) {
  if (count >= 4) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), cells);
    uint32_t last4;
    std::memcpy(&last4, chars + count - 4, 4);
    const __m128i tail = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(last4)), attributes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * count - 8), tail);
  } else if (count >= 2) {
    const uint32_t first2 = static_cast<uint32_t>(_mm_cvtsi128_si32(cells));
    std::memcpy(dst, &first2, 4);
    uint16_t last2;
    std::memcpy(&last2, chars + count - 2, 2);
    const uint32_t tail = static_cast<uint32_t>(
        _mm_cvtsi128_si32(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last2), attributes)));
    std::memcpy(dst + 2 * count - 4, &tail, 4);
  } else {
    const uint16_t first = static_cast<uint16_t>(_mm_cvtsi128_si32(cells));
    std::memcpy(dst, &first, 2);
  }
}
#endif

// Where the decoding is: the next source byte, the next cell, the first cell of the current line
// (which never moves back, and no cell lies before it) and the attribute in force.
struct Position {
  size_t i = 0;
  size_t cell = 0;
  size_t lineStart = 0;
  uint8_t attribute = 0;
};

// The decoding's source and its destination, the video text buffer.
struct Stream {
  const uint8_t* src;
  size_t length;
  uint8_t* base;
  size_t size;
};

#if defined(__SSE2__)
// A block of eight source bytes may start at index i while i <= lastBlock (it lies inside the
// source) and cell <= lastBlockCell (its sixteen destination bytes lie inside the buffer).
struct BlockRoom {
  ptrdiff_t lastBlock, lastBlockCell;

  bool Fits(const Position& at) const {
    return static_cast<ptrdiff_t>(at.i) <= lastBlock &&
           static_cast<ptrdiff_t>(at.cell) <= lastBlockCell;
  }
};

// Printable characters eight at a time, interleaved with the attribute. Colour codes between them,
// the common case in art, are taken here too; any other code, or the end of the room for whole
// blocks, goes back to the byte-wise loop. src[at.i] is printable and the block fits.
[[gnu::always_inline]] inline void DecodeBlocks(const Stream& s, const BlockRoom& room,
                                                Position& at) {
  const __m128i kLastCode = _mm_set1_epi8(crunch::kFirstCharacter - 1);
  __m128i attributes = Broadcast(at.attribute);
  for (;;) {
    const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.src + at.i));
    const __m128i isCode = _mm_cmpeq_epi8(_mm_min_epu8(chars, kLastCode), chars);
    // Lanes 8-15 were loaded as zero and count as codes, so this is at most 8.
    const size_t printable =
        static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(isCode))));
    const __m128i cells = _mm_unpacklo_epi8(chars, attributes);
    if (printable == 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s.base + at.cell), cells);
      at.i += 8;
      at.cell += 16;
      if (!room.Fits(at)) return;
      continue;
    }
    if (printable != 0) StoreCells(s.base + at.cell, s.src + at.i, cells, printable, attributes);
    at.i += printable;
    at.cell += 2 * printable;
    // src[i] is the code that ended the block, inside the source.
    uint8_t code = s.src[at.i];
    if (code > crunch::kLastBackground) return;
    do {
      at.attribute = ApplyColourCode(at.attribute, code);
      ++at.i;
      code = static_cast<ptrdiff_t>(at.i) <= room.lastBlock ? s.src[at.i] : uint8_t{0};
    } while (code <= crunch::kLastBackground && static_cast<ptrdiff_t>(at.i) <= room.lastBlock);
    if (code < crunch::kFirstCharacter || !room.Fits(at)) return;
    attributes = Broadcast(at.attribute);
  }
}
#endif

// The control code `b`, just read, with its operands from src[at.i]: a colour, the line advance,
// a run or the blink toggle. False when nothing more can be written.
[[gnu::always_inline]] inline bool DecodeCode(uint8_t b, const Stream& s, Position& at) {
  if (b <= crunch::kLastBackground) {
    at.attribute = ApplyColourCode(at.attribute, b);
  } else if (b == crunch::kLineAdvance) {
    at.lineStart += kRowBytes;
    at.cell = at.lineStart;
    if (at.lineStart >= s.size) return false;
  } else if (b == crunch::kSpaceRun || b == crunch::kCharRun) {
    // A run cut off by the end of the stream (only a damaged file has one) ends the decoding.
    const size_t operands = b == crunch::kSpaceRun ? 1 : 2;
    if (s.length - at.i < operands) return false;
    const size_t count = size_t{s.src[at.i]} + 1;
    const uint8_t character = b == crunch::kSpaceRun ? uint8_t{' '} : s.src[at.i + 1];
    at.i += operands;
    const uint16_t value = static_cast<uint16_t>(character | at.attribute << 8);
    if (at.cell + count * kCellBytes <= s.size) {
      FillCells(s.base + at.cell, count, value);
    } else if (at.cell < s.size) {
      FillCells(s.base + at.cell, (s.size - at.cell) / kCellBytes, value);
    }
    at.cell += count * kCellBytes;
  } else if (b == crunch::kBlinkToggle) {
    at.attribute ^= 0x80;
  }
  // 1Ch-1Fh have no meaning.
  return true;
}

}  // namespace

void UncrunchInto(std::span<uint8_t> text, size_t offset, CrunchedScreen source) {
  const Stream s{source.data(), source.size(), text.data(), text.size()};
  // Once the line start has left the buffer, nothing more can be written.
  if (offset >= s.size) return;
  Position at{0, offset, offset, 0};
#if defined(__SSE2__)
  const BlockRoom room{static_cast<ptrdiff_t>(s.length) - 8, static_cast<ptrdiff_t>(s.size) - 16};
#endif
  while (at.i < s.length) {
    const uint8_t b = s.src[at.i];
    if (b >= crunch::kFirstCharacter) {
#if defined(__SSE2__)
      if (room.Fits(at)) {
        DecodeBlocks(s, room, at);
        continue;
      }
#endif
      for (; at.i < s.length && s.src[at.i] >= crunch::kFirstCharacter;
           ++at.i, at.cell += kCellBytes) {
        if (at.cell + kCellBytes <= s.size) {
          s.base[at.cell] = s.src[at.i];
          s.base[at.cell + 1] = at.attribute;
        }
      }
      continue;
    }
    ++at.i;
    if (!DecodeCode(b, s, at)) return;
  }
}

void UncrunchScreen(pc::Memory& memory, CrunchedScreen source, uint8_t row, uint8_t column,
                    uint16_t length) {
  if (length == 0) return;
  const size_t offset = size_t{std::max<uint8_t>(row, 1) - 1u} * kRowBytes +
                        size_t{std::max<uint8_t>(column, 1) - 1u} * kCellBytes;
  UncrunchInto(memory.Span(pc::kColourText, pc::kTextWindow), offset,
               source.first(std::min<size_t>(length, source.size())));
}

}  // namespace screen
