#include "screen/uncrunch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen {

namespace {

constexpr size_t kCellBytes = 2;
constexpr size_t kRowBytes = 160;

// Writes `count` cells of (character, attribute) from `dst`; the caller has checked the room.
void FillCells(uint8_t* dst, size_t count, uint8_t character, uint8_t attribute) {
#if defined(__SSE2__)
  if (count >= 8) {
    // Every cell is the same, so a last block that overlaps the previous one is harmless.
    const __m128i cells = _mm_set1_epi16(static_cast<short>(character | attribute << 8));
    const size_t bytes = count * kCellBytes;
    for (size_t i = 0; i + 16 < bytes; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), cells);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + bytes - 16), cells);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    dst[2 * i] = character;
    dst[2 * i + 1] = attribute;
  }
}

#if defined(__SSE2__)
// 16 bytes of FFh then 16 of 00h: a load at 16 - k gives a mask of the first k bytes.
alignas(16) constexpr uint8_t kPrefixMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

}  // namespace

void UncrunchInto(std::span<uint8_t> text, size_t offset, CrunchedScreen source) {
  const uint8_t* p = source.data();
  const uint8_t* const end = p + source.size();
  uint8_t* const base = text.data();
  const size_t size = text.size();
  // The line start never moves back, and a cell is never before it: once it has left the buffer
  // nothing more can be written.
  size_t lineStart = offset;
  size_t cell = offset;
  uint8_t attribute = 0;
#if defined(__SSE2__)
  const __m128i kControlMax = _mm_set1_epi8(0x1F);
  __m128i attributes = _mm_setzero_si128();
#endif

  while (p != end && lineStart < size) {
#if defined(__SSE2__)
    // Printable characters eight at a time: a run of them is interleaved with the attribute and
    // stored in one go; a block cut short by a code keeps the cells beyond the last character.
    while (end - p >= 8 && cell + 16 <= size) {
      const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i isCode = _mm_cmpeq_epi8(_mm_min_epu8(chars, kControlMax), chars);
      const unsigned codes = static_cast<unsigned>(_mm_movemask_epi8(isCode)) & 0xFF;
      const __m128i cells = _mm_unpacklo_epi8(chars, attributes);
      __m128i* const dst = reinterpret_cast<__m128i*>(base + cell);
      if (codes == 0) {
        _mm_storeu_si128(dst, cells);
        p += 8;
        cell += 16;
        continue;
      }
      const unsigned printable = static_cast<unsigned>(__builtin_ctz(codes));
      if (printable != 0) {
        const __m128i keep =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPrefixMask + 16 - 2 * printable));
        const __m128i old = _mm_loadu_si128(dst);
        _mm_storeu_si128(dst,
                         _mm_or_si128(_mm_and_si128(keep, cells), _mm_andnot_si128(keep, old)));
        p += printable;
        cell += 2 * printable;
      }
      break;
    }
#endif
    const uint8_t b = *p++;
    if (b >= crunch::kFirstCharacter) {
      if (cell + kCellBytes <= size) {
        base[cell] = b;
        base[cell + 1] = attribute;
      }
      cell += kCellBytes;
      continue;
    }
    if (b <= crunch::kLastForeground) {
      attribute = static_cast<uint8_t>((attribute & 0xF0) | b);
    } else if (b <= crunch::kLastBackground) {
      attribute = static_cast<uint8_t>((attribute & 0x8F) | ((b - crunch::kBackground) << 4));
    } else if (b == crunch::kLineAdvance) {
      lineStart += kRowBytes;
      cell = lineStart;
      continue;
    } else if (b == crunch::kSpaceRun || b == crunch::kCharRun) {
      // A run cut off by the end of the stream (only a damaged file has one) ends the decoding.
      const size_t operands = b == crunch::kSpaceRun ? 1 : 2;
      if (static_cast<size_t>(end - p) < operands) break;
      const size_t count = size_t{p[0]} + 1;
      const uint8_t character = b == crunch::kSpaceRun ? uint8_t{' '} : p[1];
      p += operands;
      if (cell < size) {
        FillCells(base + cell, std::min(count, (size - cell) / kCellBytes), character, attribute);
      }
      cell += count * kCellBytes;
      continue;
    } else if (b == crunch::kBlinkToggle) {
      attribute ^= 0x80;
    } else {
      continue;  // 1Ch-1Fh: no meaning
    }
#if defined(__SSE2__)
    attributes = _mm_set1_epi8(static_cast<char>(attribute));
#endif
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
